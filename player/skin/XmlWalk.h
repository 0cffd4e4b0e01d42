#pragma once
// The walk the skin documents are read with: first child element by name,
// next sibling by name, attribute text, and the text of an element, which is
// the text of its first child node only when that node is text.

#include <tinyxml2.h>

namespace skin::xml {

inline const char* Text(const tinyxml2::XMLElement* e) {
  if (!e) return nullptr;
  const tinyxml2::XMLNode* first = e->FirstChild();
  if (!first || !first->ToText()) return nullptr;
  return first->Value();
}

inline const char* Attr(const tinyxml2::XMLElement* e, const char* name) {
  return e ? e->Attribute(name) : nullptr;
}

// The first element among the document's top-level nodes, whatever its name.
inline const tinyxml2::XMLElement* Root(const tinyxml2::XMLDocument& doc) {
  return doc.FirstChildElement();
}

}  // namespace skin::xml
