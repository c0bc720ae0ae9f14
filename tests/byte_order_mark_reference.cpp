// byte_order_mark_reference.cpp: the decoding of a file with a byte-order mark restated for the
// tests, a character at a time from its definition, and the encoding of test texts into files with
// a byte-order mark.
#include "byte_order_mark_reference.h"

#include <cstdint>
#include <vector>

namespace byte_order_marks {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool starts_with(const std::string& file, const char* mark) {
    return file.compare(0, std::string(mark).size(), mark) == 0;
}

// The UTF-8 of a code point, by the table of Unicode's standard: the ranges of code points
// that take 1, 2, 3 and 4 bytes, and the bits that each byte carries.
std::string utf8_of(char32_t point) {
    std::vector<std::uint32_t> values;
    if (point <= 0x7F) {
        values = {point};
    } else if (point <= 0x7FF) {
        values = {0xC0 + (point >> 6), 0x80 + (point & 0x3F)};
    } else if (point <= 0xFFFF) {
        values = {0xE0 + (point >> 12), 0x80 + ((point >> 6) & 0x3F), 0x80 + (point & 0x3F)};
    } else {
        values = {0xF0 + (point >> 18), 0x80 + ((point >> 12) & 0x3F), 0x80 + ((point >> 6) & 0x3F),
                  0x80 + (point & 0x3F)};
    }
    std::string bytes;
    for (std::uint32_t value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

bool is_high(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The 16-bit units of the bytes after the mark, and whether an odd byte is left at the end.
std::vector<char32_t> units_of(const std::string& utf16, bool high_byte_first, bool& odd) {
    std::vector<char32_t> units;
    for (std::size_t at = 0; at + 1 < utf16.size(); at += 2) {
        auto first = static_cast<unsigned char>(utf16[at]);
        auto second = static_cast<unsigned char>(utf16[at + 1]);
        units.push_back(high_byte_first ? first * 256U + second : second * 256U + first);
    }
    odd = utf16.size() % 2 == 1;
    return units;
}

// The text of the UTF-16 after the mark, and for each of its bytes the place in the file of the
// unit, pair or odd byte that gave its character.
std::string text_of_utf16(const std::string& utf16, bool high_byte_first,
                          std::vector<std::size_t>& places) {
    bool odd = false;
    std::vector<char32_t> units = units_of(utf16, high_byte_first, odd);
    std::string text;
    for (std::size_t at = 0; at < units.size(); ++at) {
        std::string character;
        std::size_t place = 2 + 2 * at;
        char32_t unit = units[at];
        if (is_high(unit) && at + 1 < units.size() && is_low(units[at + 1])) {
            character = utf8_of(0x10000 + (unit - 0xD800) * 0x400 + (units[at + 1] - 0xDC00));
            ++at;
        } else if (is_high(unit) || is_low(unit)) {
            character = utf8_of(replacement);
        } else {
            character = utf8_of(unit);
        }
        text += character;
        places.insert(places.end(), character.size(), place);
    }
    if (odd) {
        text += utf8_of(replacement);
        places.insert(places.end(), 3, 2 + 2 * units.size());
    }
    return text;
}

// The text of a file, and the places of its bytes.
std::string text_and_places(const std::string& file, std::vector<std::size_t>& places) {
    std::size_t skipped = 0;
    if (marks_are_read && starts_with(file, "\xFF\xFE")) {
        return text_of_utf16(file.substr(2), false, places);
    }
    if (marks_are_read && starts_with(file, "\xFE\xFF")) {
        return text_of_utf16(file.substr(2), true, places);
    }
    if (marks_are_read && starts_with(file, "\xEF\xBB\xBF")) {
        skipped = 3;
    }
    for (std::size_t at = skipped; at < file.size(); ++at) {
        places.push_back(at);
    }
    return file.substr(skipped);
}

// The code points of the test texts, which are well-formed UTF-8 but for the lone surrogates
// that they may hold in the same form.
std::vector<char32_t> points_of(const std::string& utf8) {
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < utf8.size();) {
        auto first = static_cast<unsigned char>(utf8[at]);
        std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? first : first & (0xFF >> (length + 1));
        for (std::size_t next = 1; next < length; ++next) {
            point = point * 64 + (static_cast<unsigned char>(utf8[at + next]) & 0x3F);
        }
        points.push_back(point);
        at += length;
    }
    return points;
}

} // namespace

std::string text_of(const std::string& file) {
    std::vector<std::size_t> places;
    return text_and_places(file, places);
}

std::vector<std::size_t> places_of(const std::string& file) {
    std::vector<std::size_t> places;
    text_and_places(file, places);
    return places;
}

std::string utf16_of(const std::string& utf8, form stored) {
    std::vector<char32_t> units;
    for (char32_t point : points_of(utf8)) {
        if (point > 0xFFFF) {
            units.push_back(0xD800 + ((point - 0x10000) >> 10));
            units.push_back(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            units.push_back(point);
        }
    }
    std::string bytes;
    for (char32_t unit : units) {
        auto high = static_cast<char>(unit >> 8);
        auto low = static_cast<char>(unit & 0xFF);
        bytes +=
            stored == form::utf16_high_byte_first ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::string file_with_byte_order_mark(form stored, const std::string& utf8) {
    switch (stored) {
    case form::utf8:
        return "\xEF\xBB\xBF" + utf8;
    case form::utf16_low_byte_first:
        return "\xFF\xFE" + utf16_of(utf8, stored);
    default:
        return "\xFE\xFF" + utf16_of(utf8, stored);
    }
}

} // namespace byte_order_marks
