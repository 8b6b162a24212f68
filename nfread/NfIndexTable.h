// The index being built during an import: nested tables of numbers and texts,
// saved as the Lua text file that the queries load back.
#ifndef NFREAD_NFINDEXTABLE_H
#define NFREAD_NFINDEXTABLE_H

#include <map>
#include <memory>
#include <string>

class NfIndexTable {
public:
  // Table at a point-separated path below this one, created where missing
  // (a non-table value on the way is replaced).
  NfIndexTable& table(const std::string& path);

  void setNumber(const std::string& key, double value) { named_[key].setNumber(value); }
  void setString(const std::string& key, const std::string& value) { named_[key].setString(value); }
  void setNumber(int key, double value) { numbered_[key].setNumber(value); }
  void setString(int key, const std::string& value) { numbered_[key].setString(value); }
  // Highest integer key, 0 for none.
  int arrayLength() const { return numbered_.empty() ? 0 : numbered_.rbegin()->first; }

  // The whole index file text with this table as t.
  std::string indexText() const;

  // A text as a Lua long-bracket literal that reads back unchanged.
  static std::string longBracket(const std::string& text);

private:
  struct Value {
    enum class Kind { Number, String, Table } kind = Kind::Number;
    double number = 0.0;
    std::string text;
    std::unique_ptr<NfIndexTable> table;

    void setNumber(double value);
    void setString(const std::string& value);
  };

  NfIndexTable& child(const std::string& key);
  static void writeValue(std::string& out, const std::string& key, const Value& value, int depth);
  void writeTable(std::string& out, const std::string& key, int depth) const;

  std::map<std::string, Value> named_;
  std::map<int, Value> numbered_;
};

#endif
