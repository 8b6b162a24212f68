/*
 * Keeps a tree of keyed values in memory and turns it into Lua source text. Paths are walked one
 * key at a time, creating tables on the way, and each table owns the tables below it. For output,
 * writeTable() and writeValue() call each other down the tree, one tab deeper per level. Both maps
 * are sorted, so equal content gives equal text whatever the order of insertion.
 */
#include "NfIndexTable.h"
#include "NfFormat.h"

// Storing a number frees any table held under this key, so references to that table or to those
// below it must not be used afterwards.
void NfIndexTable::Value::setNumber(double value)
{
  kind = Kind::Number;
  number = value;
  text.clear();
  table.reset();
}

void NfIndexTable::Value::setString(const std::string& value)
{
  kind = Kind::String;
  text = value;
  table.reset();
}

NfIndexTable& NfIndexTable::child(const std::string& key)
{
  Value& value = named_[key];
  if (value.kind != Value::Kind::Table || !value.table) {
    value.kind = Value::Kind::Table;
    value.text.clear();
    value.table = std::make_unique<NfIndexTable>();
  }
  return *value.table;
}

NfIndexTable& NfIndexTable::table(const std::string& path)
{
  NfIndexTable* current = this;
  size_t start = 0;
  // "A.B" visits child A, then B inside it. The <= lets an empty path, or the end after a last
  // point, name the child with the empty key.
  while (start <= path.size()) {
    size_t end = path.find('.', start);
    if (end == std::string::npos)
      end = path.size();
    current = &current->child(path.substr(start, end - start));
    start = end + 1;
  }
  return *current;
}

std::string NfIndexTable::longBracket(const std::string& text)
{
  // Lowest level whose closing bracket cannot appear inside the text, also
  // not with the closing bracket's own "]" right after the text.
  std::string probe = text + "]";
  // For the text "a]" the probe is "a]]", which contains "]]", so one "=" is added and the result
  // is "[=[a]]=]".
  std::string level;
  while (probe.find("]" + level + "]") != std::string::npos)
    level += '=';
  // Lua drops one line break right after the opening bracket.
  bool leadingBreak = !text.empty() && (text[0] == '\n' || text[0] == '\r');
  return "[" + level + "[" + (leadingBreak ? "\n" : "") + text + "]" + level + "]";
}

namespace {
void appendTabs(std::string& out, int count)
{
  out.append(static_cast<size_t>(count), '\t');
}
} // namespace

void NfIndexTable::writeValue(std::string& out, const std::string& key, const Value& value,
                              int depth)
{
  if (value.kind == Value::Kind::Table) {
    value.table->writeTable(out, key, depth + 1);
    return;
  }
  appendTabs(out, depth + 1);
  out += key;
  out += " = ";
  out += value.kind == Value::Kind::Number ? nfNumberText(value.number) : longBracket(value.text);
  out += ",\n";
}

void NfIndexTable::writeTable(std::string& out, const std::string& key, int depth) const
{
  appendTabs(out, depth);
  out += key;
  out += " = {\n";
  for (const auto& [number, value] : numbered_)
    writeValue(out, "[" + nfIntText(number) + "]", value, depth);
  for (const auto& [name, value] : named_)
    writeValue(out, "[\"" + name + "\"]", value, depth);
  appendTabs(out, depth);
  out += "},\n";
}

std::string NfIndexTable::indexText() const
{
  std::string out = "return {\n";
  writeTable(out, "[\"t\"]", 1);
  out += "}\n";
  return out;
}
