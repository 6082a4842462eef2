#include "drawn_order.h"

#include <algorithm>

namespace tapsola {

namespace {

// Bytes that end a cell or a row when pasted; every other byte of the UTF-8 name is copied as it is.
// U+2028 and U+2029 are multi-byte and left alone: spreadsheets keep them inside a cell.
bool breaksCell(char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string drawnOrder(const WindowModel& m)
{
    std::string text;
    for (int i = 0; i < slotCount; ++i) {
        if (m.reserved[static_cast<std::size_t>(i)] == 0)
            continue;
        std::string name = m.controls.caption(Lblnimi(i));
        std::replace_if(name.begin(), name.end(), breaksCell, ' ');
        text += std::to_string(i + 1);
        text += '\t';
        text += name;
        text += '\n';
    }
    return text;
}

} // namespace tapsola
