#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <sstream>

#include <pugixml.hpp>

#include "TestSupport.h"
#include "xml/XmlDocument.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

}  // namespace

TEST(XmlDocument, LoadResultsAndRoot) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file at all
        int loaded;
    } cases[] = {
        {"missing", nullptr, 0},
        {"good", "<DL><list/></DL>", 1},
        {"unclosed", "<DL><list></DL>", 0},
        {"empty", "", 0},
        {"only declaration", "<?xml version=\"1.0\"?>\n", 0},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        if (c.content) WriteFile(path, c.content);
        CXmlDocument doc;
        EXPECT_EQ(doc.Load(path), c.loaded) << c.name;
        EXPECT_EQ(doc.GetRoot().IsValid(), c.loaded == 1) << c.name;
        if (!c.loaded) {
            EXPECT_FALSE(doc.GetLoadError().empty()) << c.name;
            // A document that failed to load has nowhere to save to: the bad file stays.
            EXPECT_EQ(doc.Save(""), 0) << c.name;
            if (c.content) {
                EXPECT_EQ(ReadFile(path), c.content) << c.name;
            }
        }
    }
}

TEST(XmlDocument, SaveKeepsDeclarationAndContentAndDropsWhitespaceText) {
    TempDir dir;
    const std::string path = dir / "download.xml";
    WriteFile(path, std::string(kDeclaration) +
                        "\r\n<DL>\n  <list>\n    <task id=\"1\" bookName=\"红楼梦\"/>\n  </list>\n</DL>\r\n");
    CXmlDocument doc;
    ASSERT_EQ(doc.Load(path), 1);
    CXmlNode list = doc.GetRoot().FindChild("list");
    // Whitespace between elements is not a child.
    EXPECT_EQ(doc.GetRoot().GetChildCount(), 1);
    EXPECT_EQ(list.GetChildCount(), 1);
    list.GetChild(0).SetAttribute("author", "曹雪芹");
    ASSERT_EQ(doc.Save(""), 1);

    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"", 0), 0u) << text;
    CXmlDocument again;
    ASSERT_EQ(again.Load(path), 1);
    CXmlNode task = again.GetRoot().FindChild("list").GetChild(0);
    EXPECT_EQ(task.GetAttribute("bookName"), "红楼梦");
    EXPECT_EQ(task.GetAttribute("author"), "曹雪芹");
    // Saving again from the reloaded document gives the same bytes and keeps the mode.
    ::chmod(path.c_str(), 0600);
    ASSERT_EQ(again.Save(""), 1);
    EXPECT_EQ(ReadFile(path), text);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A new file (the library, reading places) is the owner's alone, whatever the umask.
    ::chmod(path.c_str(), 0644);
    ASSERT_EQ(again.Save(dir / "readplaces.xml"), 1);
    ASSERT_EQ(::stat((dir / "readplaces.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(XmlDocument, SaveFailuresGiveZero) {
    TempDir dir;
    CXmlDocument neverLoaded;
    EXPECT_EQ(neverLoaded.Save(""), 0);
    EXPECT_EQ(neverLoaded.Save(dir / "no-such-folder/x.xml"), 0);

    // A file declared in another encoding is written as UTF-8 and says so.
    const std::string path = dir / "latin.xml";
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><DL a=\"\xE9\"/>");
    CXmlDocument doc;
    ASSERT_EQ(doc.Load(path), 1);
    doc.GetRoot().SetAttribute("b", "书");
    ASSERT_EQ(doc.Save(""), 1);
    CXmlDocument again;
    ASSERT_EQ(again.Load(path), 1);
    EXPECT_EQ(again.GetRoot().GetAttribute("a"), "\xC3\xA9");
    EXPECT_EQ(again.GetRoot().GetAttribute("b"), "书");
}

TEST(XmlNode, AttributesAndEmptyHandles) {
    CXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<DL x=\"1\"><!-- note --><list/></DL>"), 1);
    CXmlNode root = doc.GetRoot();
    EXPECT_EQ(root.GetAttribute("missing"), "");
    root.SetAttribute("x", "2");
    EXPECT_EQ(root.GetAttribute("x"), "2");
    EXPECT_EQ(doc.ToText().find("x=\"1\""), std::string::npos);
    EXPECT_EQ(doc.ToText().find("x=\"2\""), doc.ToText().rfind("x=\"2\""));  // one attribute of that name

    // The comment is a child node that cannot carry attributes.
    CXmlNode comment = root.GetChild(0);
    ASSERT_TRUE(comment.IsValid());
    EXPECT_THROW(comment.GetAttribute("x"), XmlError);

    CXmlNode empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetChildCount(), 0);
    EXPECT_FALSE(empty.GetChild(0).IsValid());
    EXPECT_FALSE(empty.FindChild("list").IsValid());
    EXPECT_EQ(empty.GetAttribute("x"), "");
    EXPECT_THROW(empty.SetAttribute("x", "1"), XmlError);
    EXPECT_THROW(empty.InsertChildElement(0, "f"), XmlError);
    EXPECT_FALSE(empty.RemoveChild(root).IsValid());
    EXPECT_FALSE(root.GetChild(99).IsValid());
    EXPECT_FALSE(root.GetChild(-1).IsValid());
    EXPECT_FALSE(root.FindChild("nothing").IsValid());
}

TEST(XmlNode, InsertAndRemoveChildren) {
    CXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<DL><a/><b/></DL>"), 1);
    CXmlNode root = doc.GetRoot();
    struct Case {
        int index;
        const char* name;
        const char* order;
    } cases[] = {
        {2, "c", "abc"},   // the child count appends
        {0, "z", "zabc"},  // 0 puts it first
        {2, "m",
         "zamb"
         "c"},
        {99, "e", "zambce"},
    };
    for (const auto& c : cases) {
        CXmlNode made = root.InsertChildElement(c.index, c.name);
        EXPECT_EQ(made.GetName(), c.name);
        std::string order;
        for (int i = 0; i < root.GetChildCount(); ++i) order += root.GetChild(i).GetName();
        EXPECT_EQ(order, c.order) << c.index;
    }
    CXmlNode m = root.FindChild("m");
    m.SetAttribute("k", "v");
    CXmlNode removed = root.RemoveChild(m);
    ASSERT_TRUE(removed.IsValid());
    EXPECT_EQ(removed.GetName(), "m");
    EXPECT_EQ(removed.GetAttribute("k"), "v");
    EXPECT_FALSE(root.FindChild("m").IsValid());
    EXPECT_EQ(root.GetChildCount(), 5);
    // A node that is not a child is refused.
    EXPECT_THROW(root.FindChild("a").RemoveChild(root.FindChild("b")), XmlError);
}

// Removing a node empties every other handle on it and on the nodes inside it (by
// RemoveChild or a keyed-list removal), so none reaches freed memory; the removed copy
// and the rest of the document live on.
TEST(XmlNode, HandlesOnARemovedNodeBecomeEmpty) {
    CXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<DL><list><task id=\"1\"><sub k=\"v\"/></task><task id=\"2\"/></list>"
                           "<bmList><f file=\"a\" page=\"3\"/></bmList></DL>"),
              1);
    CXmlNode list = doc.GetRoot().FindChild("list");
    CXmlNode task = list.GetChild(0);
    CXmlNode again = FindListItem(doc, "list", "id", "1");
    CXmlNode inner = task.FindChild("sub");
    CXmlNode mark = FindListItem(doc, "bmList", "file", "a");
    const CXmlNode removed = list.RemoveChild(again);
    ASSERT_EQ(RemoveListItem(doc, "bmList", "file", "a", 0), 1);
    // Fresh nodes may take the freed memory; the old handles must not see them.
    for (int i = 0; i < 50; ++i)
        list.InsertChildElement(list.GetChildCount(), "task").SetAttribute("id", "n");
    for (CXmlNode* h : {&task, &again, &inner, &mark}) {
        EXPECT_FALSE(h->IsValid());
        EXPECT_EQ(h->GetAttribute("id"), "");
        EXPECT_EQ(h->GetChildCount(), 0);
        EXPECT_THROW(h->SetAttribute("x", "y"), XmlError);
    }
    EXPECT_EQ(removed.GetAttribute("id"), "1");
    EXPECT_EQ(removed.FindChild("sub").GetAttribute("k"), "v");
    EXPECT_EQ(list.GetChild(0).GetAttribute("id"), "2");
    EXPECT_EQ(list.GetChildCount(), 51);
    EXPECT_EQ(doc.GetRoot().FindChild("bmList").GetChildCount(), 0);
}

TEST(XmlNode, HandlesOutliveTheirDocument) {
    CXmlNode kept;
    {
        CXmlDocument doc;
        ASSERT_EQ(doc.LoadText("<DL><list><task id=\"7\"/></list></DL>"), 1);
        kept = doc.GetRoot().FindChild("list").GetChild(0);
    }
    EXPECT_EQ(kept.GetAttribute("id"), "7");
}

// The text is put together from the lists and items that did not change: byte for byte
// what pugixml writes for the whole document, whatever the layout.
TEST(XmlDocument, TextIsWhatTheParserWouldWrite) {
    const char* inputs[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<DL><list></list></DL>\r\n",
        "<DL a=\"x&lt;y\" b=\"line&#10;two\"><list><task id=\"1\"/><task id=\"2\"><sub/></task></list>"
        "<fl/><!-- note --><bmList><f file=\"&lt;x /&gt;\"/><!-- c --></bmList></DL>",
        "<!-- head --><DL><list>text<task id=\"1\"/></list><fl><f>t</f></fl></DL>",
        "<DL>only text</DL>",
        "<DL><![CDATA[raw]]><list/></DL>",
        "<?xml version=\"1.0\"?><DL><a><b><c><d k=\"v\"/></c></b></a></DL>",
    };
    for (const char* input : inputs) {
        pugi::xml_document expected;
        ASSERT_TRUE(
            expected.load_string(input, pugi::parse_default | pugi::parse_declaration | pugi::parse_comments))
            << input;
        std::ostringstream written;
        expected.save(written, "\t", pugi::format_default, pugi::encoding_utf8);
        CXmlDocument doc;
        ASSERT_EQ(doc.LoadText(input), 1) << input;
        EXPECT_EQ(doc.ToText(), written.str()) << input;
        EXPECT_EQ(doc.ToText(), written.str()) << input;  // again, from what was kept
    }
}

// After each kind of change, a document whose text was taken (or printed ahead) before the
// change writes the same as one that never wrote any.
TEST(XmlDocument, TextFollowsEveryChange) {
    const std::string input =
        "<?xml version=\"1.0\"?><DL><list><task id=\"1\" p=\"0\"/><task id=\"2\" p=\"0\"/></list>"
        "<fl><f id=\"b\"><bm page=\"1\"/></f></fl><bmList/></DL>";
    struct Case {
        const char* name;
        std::function<void(CXmlDocument&)> change;
        const char* shows;
    } cases[] = {
        {"item attribute",
         [](CXmlDocument& d) { SetListItemAttribute(d, "list", "id", "2", "p", "50", 0, nullptr); },
         "id=\"2\" p=\"50\""},
        {"new item", [](CXmlDocument& d) { SetListItemAttribute(d, "list", "id", "3", "p", "7", 0, "task"); },
         "id=\"3\" p=\"7\""},
        {"item removed", [](CXmlDocument& d) { RemoveListItem(d, "list", "id", "1", 0); },
         "<list>\n\t\t<task id=\"2\""},
        {"below an item",
         [](CXmlDocument& d) { FindListItem(d, "fl", "id", "b").FindChild("bm").SetAttribute("page", "9"); },
         "page=\"9\""},
        {"list attribute", [](CXmlDocument& d) { d.GetRoot().FindChild("fl").SetAttribute("n", "1"); },
         "<fl n=\"1\">"},
        {"root attribute", [](CXmlDocument& d) { d.GetRoot().SetAttribute("v", "2"); }, "<DL v=\"2\">"},
        {"first item of an empty list",
         [](CXmlDocument& d) {
             d.GetRoot().FindChild("bmList").InsertChildElement(0, "f").SetAttribute("file", "a");
         },
         "<bmList>\n\t\t<f file=\"a\" />\n\t</bmList>"},
        {"list removed, new one in its place",
         [](CXmlDocument& d) {
             CXmlNode root = d.GetRoot();
             root.RemoveChild(root.FindChild("list"));
             root.InsertChildElement(0, "list").InsertChildElement(0, "task").SetAttribute("id", "new");
         },
         "<list>\n\t\t<task id=\"new\" />"},
    };
    for (const auto& c : cases)
        for (const bool ahead : {false, true}) {
            CXmlDocument warm, fresh;
            ASSERT_EQ(warm.LoadText(input), 1);
            ASSERT_EQ(fresh.LoadText(input), 1);
            if (ahead)
                while (warm.PrintAhead(1)) {
                }
            else
                static_cast<void>(warm.ToText());
            c.change(warm);
            c.change(fresh);
            const std::string text = warm.ToText();
            EXPECT_EQ(text, fresh.ToText()) << c.name;
            EXPECT_NE(text.find(c.shows), std::string::npos) << c.name << "\n" << text;
            // A second change after the first text: kept texts are dropped again.
            SetListItemAttribute(warm, "list", "id", "2", "p", "99", 0, nullptr);
            SetListItemAttribute(fresh, "list", "id", "2", "p", "99", 0, nullptr);
            // Printed into the room of an earlier text, which goes.
            std::string room = text + "left over";
            warm.ToText(room);
            EXPECT_EQ(room, fresh.ToText()) << c.name;
        }
}
