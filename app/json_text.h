#pragma once
// The JSON texts that we store: members separated by ", ", ": " after keys,
// keys in the given order, non-ASCII written as UTF-8 and not escaped, and
// floating-point numbers in Python's repr form. Reading uses QJsonDocument.
#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace json_text {

struct Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<QString, Value>>;  // order kept

struct Null {};

struct Value {
    std::variant<Null, bool, qint64, double, QString, std::shared_ptr<Array>, std::shared_ptr<Object>> data;
    Value() : data(Null{}) {}
    Value(std::nullptr_t) : data(Null{}) {}
    Value(bool b) : data(b) {}
    Value(int i) : data(qint64(i)) {}
    Value(qint64 i) : data(i) {}
    Value(double d) : data(d) {}
    Value(const QString& s) : data(s) {}
    Value(const char* s) : data(QString::fromUtf8(s)) {}
    Value(Array a) : data(std::make_shared<Array>(std::move(a))) {}
    Value(Object o) : data(std::make_shared<Object>(std::move(o))) {}
};

QString dump(const Value& value);
QString quote(const QString& s);  // a JSON string literal
QString float_repr(double d);     // Python repr(float): "1.0", "0.1", "1e-05", "1e+16", "nan", "inf"
// The text of float_repr written to out (room for 32 characters); returns its length.
int float_repr_chars(double d, char* out);

}  // namespace json_text
