/*
 * Finds a command's named arguments and converts them to C++ types, with errors as results instead
 * of exceptions. The functions that take a key go through member to find the value, check it, and
 * report a failure through invalid_argument with the command and key. The as_ functions check a
 * bare JSON value and return a shorter error that begins with the caller's own word for it. The
 * type of a value is tested before it is read with get.
 */
#include "lib/args.hpp"

#include <cmath>
#include <limits>

namespace korvane_lib::args {
namespace {

using framework::Json;
using framework::Result;

// The pointer leads into the invocation's own JSON and is valid only while that lives. A key whose
// value is null counts as present.
Result<const Json*> member(const framework::Invocation& inv, std::string_view key) {
    if (!inv.is_json() || !inv.json().is_object())
        return framework::fail(framework::invalid_argument(inv.command(), key, "expected a JSON object of arguments"));
    auto it = inv.json().find(std::string(key));
    if (it == inv.json().end())
        return framework::fail(framework::invalid_argument(inv.command(), key, "missing"));
    return &*it;
}

// Passes a success through and puts the command and key around an error from one of the as_
// functions.
template <class T>
Result<T> wrap(const framework::Invocation& inv, std::string_view key, Result<T> r) {
    if (r) return r;
    return framework::fail(framework::invalid_argument(inv.command(), key, r.error()));
}

// An integer in [lo, hi]: JSON integers only, floats only when they are whole (1.0 is 1, 1.5 is refused).
Result<std::int64_t> bounded(const Json& v, std::string_view what, long double lo, long double hi) {
    long double n;
    // The unsigned test comes first because is_number_integer is also true for unsigned values,
    // and reading one above the int64 maximum as signed would change it.
    if (v.is_number_unsigned()) n = static_cast<long double>(v.get<std::uint64_t>());
    else if (v.is_number_integer()) n = static_cast<long double>(v.get<std::int64_t>());
    else if (v.is_number_float()) {
        double d = v.get<double>();
        // Infinity equals its own floor, so the whole-number test alone would let it through.
        if (!std::isfinite(d) || std::floor(d) != d) return framework::fail(std::string(what) + " must be a whole number");
        n = d;
    } else
        return framework::fail(std::string(what) + " must be a number");
    // The range is checked before the conversion, since converting a floating value that does not
    // fit is undefined. With a maximum of 65535, 65535.0 passes and 65536 is refused.
    if (n < lo || n > hi) return framework::fail(std::string(what) + " is out of range");
    return static_cast<std::int64_t>(n);
}

}  // namespace

// Does not use bounded, whose int64 result could not hold the upper half of the range.
Result<std::uint64_t> as_u64(const Json& v, std::string_view what) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    // Unsigned values have already returned, so what arrives here is signed, and a negative one
    // must be refused before the cast would wrap it.
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i < 0) return framework::fail(std::string(what) + " is out of range");
        return static_cast<std::uint64_t>(i);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 2^64 is not representable in the target; everything below it that is whole is.
        if (!std::isfinite(d) || std::floor(d) != d || d < 0 || d >= 18446744073709551616.0)
            return framework::fail(std::string(what) + " must be a whole number in range");
        return static_cast<std::uint64_t>(d);
    }
    return framework::fail(std::string(what) + " must be a number");
}

Result<std::int64_t> as_i64(const Json& v, std::string_view what) {
    return bounded(v, what, static_cast<long double>(std::numeric_limits<std::int64_t>::min()),
                   static_cast<long double>(std::numeric_limits<std::int64_t>::max()));
}

Result<bool> as_bool(const Json& v, std::string_view what) {
    if (!v.is_boolean()) return framework::fail(std::string(what) + " must be true or false");
    return v.get<bool>();
}

Result<std::string> as_string(const Json& v, std::string_view what) {
    if (!v.is_string()) return framework::fail(std::string(what) + " must be a string");
    return v.get<std::string>();
}

Result<std::uint16_t> u16(const framework::Invocation& inv, std::string_view key) {
    auto m = member(inv, key);
    if (!m) return framework::fail(m.error());
    auto n = bounded(**m, key, 0, 65535);
    if (!n) return framework::fail(framework::invalid_argument(inv.command(), key, n.error()));
    // bounded has already limited the number to 0 to 65535, so this cast loses nothing.
    return static_cast<std::uint16_t>(*n);
}

Result<std::uint64_t> u64(const framework::Invocation& inv, std::string_view key) {
    auto m = member(inv, key);
    if (!m) return framework::fail(m.error());
    return wrap(inv, key, as_u64(**m, key));
}

Result<std::string> string(const framework::Invocation& inv, std::string_view key) {
    auto m = member(inv, key);
    if (!m) return framework::fail(m.error());
    return wrap(inv, key, as_string(**m, key));
}

// An empty array gives an empty vector; one item that is not a string refuses the whole argument.
Result<std::vector<std::string>> strings(const framework::Invocation& inv, std::string_view key) {
    auto m = member(inv, key);
    if (!m) return framework::fail(m.error());
    if (!(*m)->is_array()) return framework::fail(framework::invalid_argument(inv.command(), key, "must be an array"));
    std::vector<std::string> out;
    for (const auto& item : **m) {
        if (!item.is_string())
            return framework::fail(framework::invalid_argument(inv.command(), key, "must hold only strings"));
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Returns a copy, which callers may move from without touching the invocation. Null is accepted as
// a value.
Result<Json> value(const framework::Invocation& inv, std::string_view key) {
    auto m = member(inv, key);
    if (!m) return framework::fail(m.error());
    return **m;
}

}  // namespace korvane_lib::args
