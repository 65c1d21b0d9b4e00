/*
 * Writes a PropertyList tree as XML property-list text. xml() emits the XML declaration, the
 * doctype and the plist element, then calls append on the root at depth 0; append dispatches on
 * the variant's alternative and recurses into arrays and dictionaries, indenting one tab per
 * level. Dictionary keys are written in sorted order, whatever order they are stored in. find is a
 * separate read-only lookup on a dictionary node.
 */
#include "Acquisition/PropertyList.hpp"

#include <algorithm>

namespace quorla {

namespace {

// Only &, < and > are replaced, which is enough for element content; quotes are left as they are
// because nothing is written into attributes.
std::string escaped(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            default: result += c;
        }
    }
    return result;
}

void append(std::string& out, const PropertyList& node, int depth) {
    const std::string indent(static_cast<std::size_t>(depth), '\t');
    // Each node is written on its own line, preceded by depth tabs.
    if (const auto* text = std::get_if<std::string>(&node.value)) {
        out += indent + "<string>" + escaped(*text) + "</string>\n";
    } else if (const auto* number = std::get_if<std::int64_t>(&node.value)) {
        out += indent + "<integer>" + std::to_string(*number) + "</integer>\n";
    } else if (const auto* flag = std::get_if<bool>(&node.value)) {
        out += indent + (*flag ? "<true/>\n" : "<false/>\n");
    } else if (const auto* array = std::get_if<PropertyList::Array>(&node.value)) {
        // An empty array or dictionary is written as a single self-closing tag.
        if (array->empty()) {
            out += indent + "<array/>\n";
            return;
        }
        out += indent + "<array>\n";
        for (const auto& element : *array) append(out, element, depth + 1);
        out += indent + "</array>\n";
    } else {
        const auto& dictionary = std::get<PropertyList::Dictionary>(node.value);
        if (dictionary.empty()) {
            out += indent + "<dict/>\n";
            return;
        }
        std::vector<const std::pair<std::string, PropertyList>*> entries;
        for (const auto& entry : dictionary) entries.push_back(&entry);
        // Sorting pointers orders the output without copying or reordering the stored dictionary;
        // duplicate keys are both written, in an order std::sort does not fix.
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        out += indent + "<dict>\n";
        for (const auto* entry : entries) {
            // The key takes one extra tab, so it lines up with its value, which is written at
            // depth + 1.
            out += indent + "\t<key>" + escaped(entry->first) + "</key>\n";
            append(out, entry->second, depth + 1);
        }
        out += indent + "</dict>\n";
    }
}

} // namespace

const PropertyList* PropertyList::find(const std::string& key) const {
    const auto* dictionary = std::get_if<Dictionary>(&value);
    if (!dictionary) return nullptr;
    // A linear scan whose first match wins when a key appears more than once.
    const auto it = std::find_if(dictionary->begin(), dictionary->end(), [&](const auto& e) { return e.first == key; });
    return it == dictionary->end() ? nullptr : &it->second;
}

std::string PropertyList::xml() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    // The root element sits at depth 0, directly inside the plist element.
    append(out, *this, 0);
    out += "</plist>\n";
    return out;
}

} // namespace quorla
