/*
 * Tests the keyed-list helpers on a CXmlDocument, which find an item in a named list under the
 * root by exact match on a key attribute, then read, change, append or remove it. Each fixture
 * test writes kLibrary to a fresh temporary file and loads it. Calls made with the save flag set
 * can then be checked by loading the file again or comparing its bytes. The library holds two
 * items with id A, a comment between items and a path-like id, so first-match, comment skipping
 * and case-sensitive whole-key matching are each pinned by a case.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "xml/XmlDocument.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

constexpr const char* kLibrary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
    "<DL><list>"
    "<task id=\"A\" p=\"first\"/>"
    "<!-- edited by hand -->"
    "<task id=\"B\" p=\"b\"/>"
    "<task id=\"A\" p=\"second\"/>"
    "<task id=\"/home/u/Book.pdf\" p=\"path\"/>"
    "</list></DL>\r\n";

class KeyedList : public ::testing::Test {
protected:
    // The load must succeed with result 1, or every later expectation would test an empty
    // document.
    void SetUp() override {
        WriteFile(path, kLibrary);
        ASSERT_EQ(doc.Load(path), 1);
    }
    // Always matches on the "id" attribute. The output starts as `before`, so a miss (left
    // untouched, "unchanged") can be told apart from a match whose attribute is absent (set to
    // "").
    std::string Get(const std::string& list, const std::string& key, const std::string& attr,
                    const std::string& before = "unchanged") {
        std::string out = before;
        GetListItemAttribute(doc, list, "id", key, attr, out);
        return out;
    }
    TempDir dir;
    std::string path = dir / "download.xml";
    CXmlDocument doc;
};

}  // namespace

TEST_F(KeyedList, GetMatchesExactlyAndFirstWins) {
    struct Case {
        const char* list;
        const char* key;
        const char* attr;
        const char* expected;
    } cases[] = {
        {"list", "A", "p", "first"},      // first of two equal keys
        {"list", "B", "p", "b"},          // scans past the comment
        {"list", "B", "absent", ""},      // absent attribute is ""
        {"list", "a", "p", "unchanged"},  // letter case matters
        {"list", "/home/u/book.pdf", "p", "unchanged"},
        {"list", "/home/u/Book.pdf", "p", "path"},
        {"list", "", "p", "unchanged"},
        {"list", "A ", "p", "unchanged"},  // whole key
        {"fl", "A", "p", "unchanged"},     // no such list
    };
    // Streams list and key with a failure, since nine rows share one expectation.
    for (const auto& c : cases) EXPECT_EQ(Get(c.list, c.key, c.attr), c.expected) << c.list << " " << c.key;
}

TEST_F(KeyedList, SetChangesFirstMatchOrAppendsOrDoesNothing) {
    // The argument 1 asks for a save to the loaded path. The following reload shows the change
    // reached the file and not only the tree.
    SetListItemAttribute(doc, "list", "id", "A", "p", "changed", 1, nullptr);
    CXmlDocument reread;
    ASSERT_EQ(reread.Load(path), 1);  // saved in place
    std::string out;
    // A reverse lookup that keys on p == "second" and reads back id. It proves the later duplicate
    // A kept its own value.
    GetListItemAttribute(reread, "list", "p", "second", "id", out);
    EXPECT_EQ(out, "A");  // the second "A" is untouched
    EXPECT_EQ(Get("list", "A", "p"), "changed");

    // No match, no new item name: nothing changes and nothing is written.
    const std::string before = ReadFile(path);
    SetListItemAttribute(doc, "list", "id", "C", "p", "x", 1, nullptr);
    EXPECT_EQ(Get("list", "C", "p"), "unchanged");
    EXPECT_EQ(ReadFile(path), before);

    // No match with a new item name: appended at the end, key first, without a save.
    SetListItemAttribute(doc, "list", "id", "C", "p", "new", 0, "task");
    EXPECT_EQ(ReadFile(path), before);
    CXmlNode list = doc.GetRoot().FindChild("list");
    CXmlNode last = list.GetChild(list.GetChildCount() - 1);
    EXPECT_EQ(last.GetName(), "task");
    EXPECT_EQ(last.GetAttribute("id"), "C");
    EXPECT_EQ(last.GetAttribute("p"), "new");
    // The serialized text must show the new id attribute written before p, matching the append
    // order.
    EXPECT_NE(doc.ToText().find("<task id=\"C\" p=\"new\""), std::string::npos);

    // A missing list cannot take a new item.
    EXPECT_THROW(SetListItemAttribute(doc, "bmList", "id", "C", "p", "x", 0, "f"), XmlError);
}

TEST_F(KeyedList, RemoveTakesOnlyTheFirstMatch) {
    EXPECT_EQ(RemoveListItem(doc, "list", "id", "nope", 1), 0);
    // A miss returns 0 and leaves the file byte-for-byte as written by SetUp, so nothing is saved.
    EXPECT_EQ(ReadFile(path), kLibrary);
    // Only the first A goes, so the same key then resolves to the later duplicate both in memory
    // and after a reload.
    EXPECT_EQ(RemoveListItem(doc, "list", "id", "A", 1), 1);
    EXPECT_EQ(Get("list", "A", "p"), "second");
    CXmlDocument reread;
    ASSERT_EQ(reread.Load(path), 1);
    std::string out;
    GetListItemAttribute(reread, "list", "id", "A", "p", out);
    EXPECT_EQ(out, "second");
    EXPECT_EQ(RemoveListItem(doc, "fl", "id", "A", 1), 0);
}

TEST(KeyedListNoRoot, ReadsFindNothingOnAnEmptyDocument) {
    CXmlDocument doc;
    std::string out = "kept";
    GetListItemAttribute(doc, "list", "id", "A", "p", out);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(RemoveListItem(doc, "list", "id", "A", 1), 0);
    // With no new item name this call is expected to do nothing and not throw, even though the
    // document has no root.
    SetListItemAttribute(doc, "list", "id", "A", "p", "x", 1, nullptr);
    EXPECT_FALSE(FindListItem(doc, "list", "id", "A").IsValid());
}
