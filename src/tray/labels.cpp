// The menu as data: activity rows from the web UI, their one-line labels, and the twelve entries.
#include <array>
#include <cstdint>
#include <limits>

#include "tray/tray.hpp"

namespace tray {
namespace {

using framework::Json;
using framework::Result;

// All three are in milliseconds, the unit of TrayActivity::at and of now_ms, so age_text can
// compare and divide without converting.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 86'400'000;

// A strict signed 64-bit integer: JSON integers only; 1.5, 1e3 or 2^63 are refused, never cast.
Result<std::int64_t> as_i64(const Json& v, const std::string& what) {
    // The integer test also holds for unsigned values, so those are kept out here and get their
    // own range check below.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // 9223372036854775807 still passes and 9223372036854775808 is refused, so the cast below
        // cannot wrap to a negative number.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return framework::fail(what + " is out of range");
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) return framework::fail(what + " must be a whole number");
    return framework::fail(what + " must be a number");
}

// Checks the fields one after another and stops at the first unfit one. The where prefix comes
// from parse_activities, so a message reads like "row 2.at is missing". Keys not looked up here
// are ignored.
Result<TrayActivity> parse_row(const Json& row, const std::string& where) {
    if (!row.is_object()) return framework::fail(where + " must be an object");
    // The returned pointer refers into row and is null for a missing key, which lets each caller
    // tell a missing value from one of the wrong type.
    auto need = [&](const char* key) -> const Json* {
        auto it = row.find(key);
        return it == row.end() ? nullptr : &*it;
    };
    TrayActivity out;
    const Json* title = need("title");
    if (!title || !title->is_string()) return framework::fail(where + ".title must be a string");
    out.title = title->get<std::string>();
    // A missing company and a null one both leave the optional empty. An empty string is accepted
    // and stored; activity_label leaves it out later.
    if (const Json* company = need("company"); company && !company->is_null()) {
        if (!company->is_string()) return framework::fail(where + ".company must be a string or null");
        out.company = company->get<std::string>();
    }
    const Json* at = need("at");
    if (!at) return framework::fail(where + ".at is missing");
    auto at_value = as_i64(*at, where + ".at");
    if (!at_value) return framework::fail(at_value.error());
    out.at = *at_value;
    const Json* ok = need("ok");
    if (!ok || !ok->is_boolean()) return framework::fail(where + ".ok must be true or false");
    out.ok = ok->get<bool>();
    const Json* result = need("result");
    if (!result || !result->is_string()) return framework::fail(where + ".result must be a string");
    out.result = result->get<std::string>();
    return out;
}

// ---- UTF-8 text (valid: it came through the JSON reader or from our own literals) ----

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Counts the bytes that start a character: "önce" has five bytes, one of them a continuation, and
// gives 4.
std::size_t scalar_count(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += !is_continuation(c);
    return n;
}

// Byte offset where scalar number `count` starts (or the end).
std::size_t scalar_offset(const std::string& s, std::size_t count) {
    // For "önce" and count 1, the loop passes ö at byte 0, skips its second byte and returns 2, so
    // a cut at the result never splits a character.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (is_continuation(static_cast<unsigned char>(s[i]))) continue;
        if (seen == count) return i;
        ++seen;
    }
    return s.size();
}

// Decodes the character whose first byte is at i, which must lie inside s, and reports its byte
// length in len. The first byte sets the length and the high bits, and each further byte adds six:
// C2 A0 gives 2 << 6 | 0x20 = 0xA0, the no-break space.
char32_t decode_at(const std::string& s, std::size_t i, std::size_t& len) {
    auto c = static_cast<unsigned char>(s[i]);
    len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the string yields its raw first byte with length 1, so the
    // loop below stays within s and trim still moves forward.
    if (i + len > s.size()) {
        len = 1;
        return c;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

// Unicode White_Space.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Steps back from the last byte to the start of its character before decoding, so that a space of
// several bytes, such as U+3000, is recognised and erased whole.
std::string trim_end(std::string s) {
    while (!s.empty()) {
        std::size_t start = s.size() - 1;
        while (start > 0 && is_continuation(static_cast<unsigned char>(s[start]))) --start;
        std::size_t len;
        if (!is_space(decode_at(s, start, len))) break;
        s.erase(start);
    }
    return s;
}

// The index moves by whole characters, so substr starts on a character boundary. Text made only of
// spaces ends with i at the size and gives an empty string.
std::string trim(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len;
        if (!is_space(decode_at(s, i, len))) break;
        i += len;
    }
    return trim_end(s.substr(i));
}

// Without a newline, find returns npos and substr takes the whole text.
std::string first_line(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return trim(line);
}

// Rounds down to the largest whole unit: 150,000 ms gives "2 dakika önce". A time later than now
// has a negative age and falls into the first case.
std::string age_text(std::int64_t now, std::int64_t at) {
    // Both ends may be anywhere in the 64-bit range; the difference is taken in 128 bits.
    __int128 age = static_cast<__int128>(now) - static_cast<__int128>(at);
    if (age < kMinute) return "az önce";
    if (age < kHour) return std::to_string(static_cast<std::int64_t>(age / kMinute)) + " dakika önce";
    if (age < kDay) return std::to_string(static_cast<std::int64_t>(age / kHour)) + " saat önce";
    // This goes by elapsed time and not by the calendar: everything from 24 hours to just under 48
    // counts as yesterday.
    if (age < 2 * kDay) return "dün";
    // to_string has no 128-bit overload, so the value is narrowed after the division. Even the
    // widest possible difference, about 1.8e19 ms, is only about 2.1e11 days and fits.
    return std::to_string(static_cast<std::int64_t>(age / kDay)) + " gün önce";
}

Entry item(std::string id, std::string text, bool enabled) {
    return Entry{Entry::Kind::Item, std::move(id), std::move(text), enabled, {}};
}
Entry check(std::string id, std::string text, bool on) {
    return Entry{Entry::Kind::Check, std::move(id), std::move(text), on, {}};
}
Entry separator() { return Entry{Entry::Kind::Separator, "", "", true, {}}; }

}  // namespace

// Row numbers in error texts count from 0. An empty array is valid and gives an empty list; the
// length is not limited here but in set_activity and menu_entries.
Result<std::vector<TrayActivity>> parse_activities(const Json& entries) {
    if (!entries.is_array()) return framework::fail("must be an array of activity rows");
    std::vector<TrayActivity> rows;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto row = parse_row(entries[i], "row " + std::to_string(i));
        if (!row) return framework::fail(row.error());
        rows.push_back(std::move(*row));
    }
    return rows;
}

// Joins title, company, age and first result line, leaving out what is empty: "Fatura" with no
// company, an age of 150,000 ms and an empty successful result gives "Fatura · 2 dakika önce".
std::string activity_label(const TrayActivity& row, std::int64_t now) {
    std::vector<std::string> parts{row.title};
    if (row.company && !row.company->empty()) parts.push_back(*row.company);
    parts.push_back(age_text(now, row.at));
    std::string line = first_line(row.result);
    // A failed row gets its "Hata: " part even when the result's first line is empty, so the
    // failure still shows.
    if (!row.ok) parts.push_back("Hata: " + line);
    else if (!line.empty()) parts.push_back(line);

    std::string label;
    for (std::size_t i = 0; i < parts.size(); ++i) label += (i ? " · " : "") + parts[i];
    // The limit counts characters, not bytes, because Turkish letters and the " · " separator take
    // more than one byte each.
    if (scalar_count(label) <= kLabelLimit) return label;
    // Keeps 71 characters and adds the ellipsis as the 72nd. Trimming first avoids a space before
    // the ellipsis and may make the label shorter.
    return trim_end(label.substr(0, scalar_offset(label, kLabelLimit - 1))) + "…";
}

// at stays on the newline before the current line, so the line starts at at + 1 and has next - at
// - 1 bytes. "a\nb\n\nc" gives entries for b and c; the blank line between them is dropped.
std::vector<std::string> detail_lines(const TrayActivity& row) {
    std::vector<std::string> lines;
    auto at = row.result.find('\n');
    while (at != std::string::npos) {
        auto next = row.result.find('\n', at + 1);
        auto line = trim(row.result.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) {
            line = "   " + line;
            // The three spaces of indent count towards the limit, so 69 characters of text fit
            // uncut.
            if (scalar_count(line) > kLabelLimit) line = trim_end(line.substr(0, scalar_offset(line, kLabelLimit - 1))) + "…";
            lines.push_back(std::move(line));
        }
        at = next;
    }
    return lines;
}

// Rows get the ids "activity-0" to "activity-4" and their detail lines ids like
// "activity-0-line-1". on_menu_event matches the row ids by exact length and digit, so raising
// kMaxActivities or changing the id format means changing that test too.
std::vector<Entry> menu_entries(const std::vector<TrayActivity>& rows, std::int64_t now) {
    std::vector<Entry> out;
    for (std::size_t i = 0; i < rows.size() && i < kMaxActivities; ++i) {
        auto id = "activity-" + std::to_string(i);
        out.push_back(item(id, activity_label(rows[i], now), true));
        // The lines after the first name what the action covered (each draft of a signing), so that
        // the user sees them here too; they are read, not clicked.
        auto lines = detail_lines(rows[i]);
        for (std::size_t k = 0; k < lines.size(); ++k)
            out.push_back(item(id + "-line-" + std::to_string(k), std::move(lines[k]), false));
    }
    return out;
}

// The order decides: a disabled setting hides whatever the run state says, and a listening port
// wins over a failed flag. Enabled with neither means the start is still under way.
std::string status_text(const std::optional<McpView>& mcp) {
    if (!mcp || !mcp->settings || !mcp->settings->enabled) return "MCP kapalı";
    if (mcp->run_state.port) return "MCP açık, 127.0.0.1:" + std::to_string(*mcp->run_state.port);
    if (mcp->run_state.failed) return "MCP başlatılamadı, Korvane’yi aç";
    return "MCP başlatılıyor…";
}

std::vector<Entry> build_menu(const MenuState& state) {
    auto activities = menu_entries(state.activities, state.now);
    // Each row yields at least its own entry, so the list is empty only when there are no rows.
    // The placeholder is disabled and cannot be chosen.
    if (activities.empty()) activities.push_back(item("activity-none", "Henüz işlem yok", false));
    activities.push_back(separator());
    activities.push_back(item("activity-all", "Tümünü gör", true));

    // Null both when the MCP view is absent and when no settings were ever stored; the two
    // switches then show as off. The pointer refers into state, which outlives it.
    const auto* settings = state.mcp && state.mcp->settings ? &*state.mcp->settings : nullptr;
    return {
        item("mcp-status", status_text(state.mcp), false),
        check("mcp-enabled", "MCP", settings && settings->enabled),
        check("mcp-actions", "Ajanlar onaylayabilir ve silebilir", settings && settings->allow_actions),
        Entry{Entry::Kind::Submenu, "", "Son ajan işlemleri", true, std::move(activities)},
        separator(),
        item("open", "Korvane’yi aç", true),
        item("new-invoice", "Yeni fatura", true),
        separator(),
        check("launch-at-login", "Girişte başlat", state.launch_at_login),
        item("hide-icon", "Menü çubuğundan gizle", true),
        separator(),
        item("quit", "Çık", true),
    };
}

// Turns the entries into platform items, calling itself for a submenu's children. on becomes the
// check mark of a Check but the enabled state of an Item; fields not set for a kind keep the
// MenuItem defaults.
std::vector<framework::MenuItem> build_entries(const std::vector<Entry>& entries) {
    std::vector<framework::MenuItem> items;
    for (const auto& entry : entries) {
        framework::MenuItem m;
        switch (entry.kind) {
            case Entry::Kind::Separator:
                m = framework::MenuItem::sep();
                break;
            case Entry::Kind::Submenu:
                m.title = entry.text;
                m.submenu = build_entries(entry.entries);
                break;
            case Entry::Kind::Check:
                m.id = entry.id;
                m.title = entry.text;
                m.checkable = true;
                m.checked = entry.on;
                break;
            case Entry::Kind::Item:
                m.id = entry.id;
                m.title = entry.text;
                m.enabled = entry.on;
                break;
        }
        items.push_back(std::move(m));
    }
    return items;
}

// With nothing stored the change starts from the defaults, so the first choice of "mcp-enabled"
// gives enabled true and leaves allow_actions false. "hide-icon" sets its value and does not
// toggle it, so repeating it changes nothing.
std::optional<Settings> settings_change(const std::optional<Settings>& current, const std::string& id) {
    Settings next = current.value_or(Settings{});
    if (id == "mcp-enabled") next.enabled = !next.enabled;
    else if (id == "mcp-actions") next.allow_actions = !next.allow_actions;
    else if (id == "hide-icon") next.show_in_menu_bar = false;
    else return std::nullopt;
    return next;
}

}  // namespace tray
