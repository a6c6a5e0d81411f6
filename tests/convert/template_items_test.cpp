#include "convert/template_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaskom {
namespace {

/// Items as "kind length ends-line [mask>>shift ...] code/place" for compact expectations.
std::string Describe(const std::vector<TemplateItem>& items) {
    std::string text;
    for (const TemplateItem& item : items) {
        text += item.Kind + std::to_string(item.Length) + (item.EndsLine ? ";" : "+");
        for (const BitGroup& group : item.Bits) {
            text += " " + std::to_string(group.mask) + ">>" + std::to_string(group.shift);
        }
        if (item.ErrorCode != 0) {
            text += " " + std::to_string(item.ErrorCode) + "/" + std::to_string(item.ErrorPlace);
        }
        text += "|";
    }
    return text;
}

TEST(SplitTemplate, ItemsLengthsLineEndsAndBitGroups) {
    struct Case {
        const char* expanded;
        const char* items;
    };
    const Case cases[] = {
        {"N12+S6;T3+C", "N12+|S6;|T3;|"},
        {"N1+P2", "N1+|P2;|"},  // a template without "C" ends with its text
        {"B(6,54,3,10)+C", "B1; 64>>6 48>>4 8>>3 3>>0|"},
        {"B(0,1)+N1+C", "B1+ 1>>0|N1;|"},  // a group starting with bit 0 ends the item
        {"B6+C", "B1; 54/54|"},
        {"B(8)+C", "B1; 54/55|"},
        {"B(6x)+C", "B1; 64>>6 54/56|"},
        {"B(6", "B1; 64>>6 54/56|"},
        {"S0+Q1;C", "S0+ 54/9|Q1; 54/9|"},
        {"+N1+C", "+0+ 54/9|N1;|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(SplitTemplate(c.expanded, 9)), c.items) << c.expanded;
    }
}

}  // namespace
}  // namespace kaskom
