/*
 * An application-wide event filter translates widget texts at the moment a widget is shown. For
 * each show event it walks the shown widget and its descendants, reads each text through a getter,
 * looks it up and writes it back only when a different text comes out. No source texts are stored,
 * so the key of a lookup is whatever text the widget holds at that time.
 */
#include "platform/WidgetTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

namespace platform {

namespace {

class ShowTranslator : public QObject {
 public:
  ShowTranslator(const char* context, QObject* parent) : QObject(parent), context_(context) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An application's filter sees events of objects that are not widgets too, such as QWindow, so
    // the type test is what makes the cast below valid.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      Translate(w);
      // findChildren searches the whole subtree, so descendants that are still hidden are
      // translated as well.
      for (QWidget* child : w->findChildren<QWidget*>()) Translate(child);
    }
    // The event is never consumed; the widget still handles its own show.
    return false;
  }

 private:
  // The translation of `text`, or an empty string when there is none.
  QString Lookup(const QString& text) const {
    if (text.isEmpty()) return QString();
    // Named so that the UTF-8 bytes outlive the pointer passed to translate().
    const QByteArray source = text.toUtf8();
    const QString t = QCoreApplication::translate(context_, source.constData());
    // translate() hands back the source itself when it finds nothing, so an equal result counts as
    // no translation and Apply leaves the widget alone.
    return t == text ? QString() : t;
  }
  template <typename Get, typename Set>
  void Apply(Get get, Set set) const {
    const QString t = Lookup(get());
    if (!t.isEmpty()) set(t);
  }

  // The casts also match subclasses: a check box, for example, is handled as a QAbstractButton.
  void Translate(QWidget* w) const {
    Apply([w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); });
    Apply([w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
    Apply([w] { return w->accessibleName(); }, [w](const QString& t) { w->setAccessibleName(t); });
    Apply([w] { return w->accessibleDescription(); },
          [w](const QString& t) { w->setAccessibleDescription(t); });
    // Menu entries are actions, not child widgets, so the search through the descendants would not
    // reach them.
    if (auto* menu = qobject_cast<QMenu*>(w))
      for (QAction* a : menu->actions())
        Apply([a] { return a->text(); }, [a](const QString& t) { a->setText(t); });
    if (auto* l = qobject_cast<QLabel*>(w))
      Apply([l] { return l->text(); }, [l](const QString& t) { l->setText(t); });
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      Apply([b] { return b->text(); }, [b](const QString& t) { b->setText(t); });
    if (auto* g = qobject_cast<QGroupBox*>(w))
      Apply([g] { return g->title(); }, [g](const QString& t) { g->setTitle(t); });
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i)
        Apply([tabs, i] { return tabs->tabText(i); },
              [tabs, i](const QString& t) { tabs->setTabText(i, t); });
    // Only the display text changes; code that compares itemText() with a source string no longer
    // matches after this.
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i)
        Apply([c, i] { return c->itemText(i); },
              [c, i](const QString& t) { c->setItemText(i, t); });
    // A column without a header item of its own gives null here and is skipped.
    if (auto* table = qobject_cast<QTableWidget*>(w))
      for (int i = 0; i < table->columnCount(); ++i)
        if (QTableWidgetItem* item = table->horizontalHeaderItem(i))
          Apply([item] { return item->text(); }, [item](const QString& t) { item->setText(t); });
    if (auto* tree = qobject_cast<QTreeWidget*>(w))
      if (QTreeWidgetItem* header = tree->headerItem())
        for (int i = 0; i < header->columnCount(); ++i)
          Apply([header, i] { return header->text(i); },
                [header, i](const QString& t) { header->setText(i, t); });
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      Apply([box] { return box->text(); }, [box](const QString& t) { box->setText(t); });
      Apply([box] { return box->informativeText(); },
            [box](const QString& t) { box->setInformativeText(t); });
    }
  }

  // Held as a bare pointer, so the caller's string must outlive the filter, as a literal does.
  const char* context_;
};

}  // namespace

void TranslateWidgetsOnShow(const char* context) {
  // Null without an application object, and also for one that is not a QApplication; then nothing
  // is installed.
  QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  // The application owns the filter. Each call adds another one, so call this once per context.
  app->installEventFilter(new ShowTranslator(context, app));
}

}  // namespace platform
