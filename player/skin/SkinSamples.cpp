/*
 * Supplies fixed contents for drawing a skin without a recording: captions picked by the ending of
 * a control's key, list rows, and computed sensor curves that come out the same each time.
 */
#include "player/skin/SkinSamples.h"

#include <cmath>

namespace skin {

// The dot in each ending keeps ".cencomment" from matching ".comment". The \n pairs stay two
// characters here; TextItem::ProcessEscapes turns them into line breaks.
QString SampleCaptionFor(const QString& key) {
  if (key.endsWith(u".curtime")) return QStringLiteral("00:01:23/");
  if (key.endsWith(u".duration")) return QStringLiteral("00:03:00");
  if (key.endsWith(u".file")) return QStringLiteral("20240512_083015_E.mp4");
  if (key.endsWith(u".viewerver"))
    return QStringLiteral("日付 : 2014年 09月 01日\\nバージョン : v4.5.0");
  if (key.endsWith(u".comment"))
    return QStringLiteral(
        "録画ファイルを開けませんでした。\\nファイルが壊れていないかご確認ください。");
  if (key.endsWith(u".cencomment")) return QStringLiteral("分析プログラムを起動しますか？");
  if (key.endsWith(u".title")) return QStringLiteral("お知らせ");
  return QString();
}

const std::vector<QStringList>& SampleListRows() {
  static const std::vector<QStringList> rows = {
      {QStringLiteral("20240512_083015_N.mp4"), QStringLiteral("08:30"), QStringLiteral("1:00")},
      {QStringLiteral("20240512_083115_N.mp4"), QStringLiteral("08:31"), QStringLiteral("1:00")},
      {QStringLiteral("20240512_083215_E.mp4"), QStringLiteral("08:32"), QStringLiteral("0:20")},
      {QStringLiteral("20240512_091002_N.mp4"), QStringLiteral("09:10"), QStringLiteral("1:00")},
      {QStringLiteral("20240512_091102_N.mp4"), QStringLiteral("09:11"), QStringLiteral("0:45")}};
  return rows;
}

SampleGSensorSamples::SampleGSensorSamples() {
  // Both ends count: 901 samples in rising time, 0 to 90000 ms, so the last 301 fall in the second
  // minute.
  for (int s = 0; s <= 900; ++s) {
    const double t = s * 100.0;
    GSensorPoint p;
    p.time = uint32_t(s * 100);
    // At t = 3000 the sine's argument is 1, so x is 33.66, rounded to 34.
    p.x = int32_t(std::lround(40 * std::sin(t / 3000.0)));
    p.y = int32_t(std::lround(24 * std::sin(t / 4700.0)));
    p.z = int32_t(std::lround(64 + 10 * std::sin(t / 4000.0)));
    points_.push_back(p);
  }
}

}  // namespace skin
