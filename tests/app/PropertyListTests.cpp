#include <gtest/gtest.h>

#include <typeinfo>

#include "app/PropertyList.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tests/support/TestSupport.h"

using namespace UserInterface;
using quillon::test::ReadFileBytes;
using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

namespace {

std::string TextOf(const TPropertyListFile& file) {
  CMemoryStream_AC s(false);
  file.WriteTree(s);
  return s.BytesAsString();
}

// Writes the tree, reads it back into a new object and answers the text written.
std::string RoundTrip(TPropertyListFile& file, TPropertyListFile& back) {
  std::string text = TextOf(file);
  back.Parse(text);
  return text;
}

TEST(PropertyList, MapsAreWrittenInKeyOrderWithTabs) {
  TPropertyListFile file;
  file.SetBool("Flag", true);
  file.SetMap("Sub", CPropertyMap());
  EXPECT_EQ(TextOf(file), "{\n\tFlag = true;\n\tSub = {\n\t};\n}");

  CPropertyArray list;
  list.push_back(CPropertyNode(std::string("one")));
  list.push_back(CPropertyNode(std::string("two words")));
  file.SetArray("List", list);
  file.SetArray("Empty", CPropertyArray());
  EXPECT_EQ(TextOf(file),
            "{\n\tEmpty = (\n\t);\n\tFlag = true;\n\tList = (\n\t\tone,\n\t\t\"two words\"\n\t);\n"
            "\tSub = {\n\t};\n}");
  TPropertyListFile back;
  RoundTrip(file, back);
  ASSERT_NE(back.FindArray("List"), nullptr);
  EXPECT_EQ(back.FindArray("List")->size(), 2u);
  EXPECT_EQ((*back.FindArray("List"))[1].GetString(), "two words");
  EXPECT_TRUE(back.FindArray("Empty")->empty());
  EXPECT_NE(back.FindMap("Sub"), nullptr);
  EXPECT_EQ(back.FindMap("Flag"), nullptr);
  EXPECT_TRUE(back.GetBool("Flag"));
}

TEST(PropertyList, StringsQuotedEscapedAndCutIntoPieces) {
  const std::string hundred(100, 'A');
  struct Case {
    const char* what;
    std::string value;
    std::string written;  // the entry's line(s), between "{\n" and "\n}"
  };
  const Case cases[] = {
      {"two words", "two words", "\tK = \"two words\";"},
      {"letters and $", "$00FF", "\tK = $00FF;"},
      {"a tab", "a\tb", "\tK = \"a$09b\";"},
      {"escapes", "back\\slash $ \"q\"", "\tK = \"back\\\\slash \\$ \\\"q\\\"\";"},
      {"100 letters", hundred,
       "\tK = \n\t\t\"" + std::string(72, 'A') + "\"\n\t\t\"" + std::string(28, 'A') + "\";"},
      {"high bytes", "Caf\x8E", "\tK = \"Caf$8E\";"},
  };
  for (const Case& c : cases) {
    TPropertyListFile file, back;
    file.SetString("K", c.value);
    EXPECT_EQ(RoundTrip(file, back), "{\n" + c.written + "\n}") << c.what;
    EXPECT_EQ(back.GetString("K"), c.value) << c.what;
  }
  // Long and blank-holding strings as array elements, the last one too.
  CPropertyArray list;
  list.push_back(CPropertyNode(hundred));
  list.push_back(CPropertyNode(std::string("x y")));
  list.push_back(CPropertyNode(hundred + " z"));
  TPropertyListFile file, back;
  file.SetArray("L", list);
  RoundTrip(file, back);
  ASSERT_NE(back.FindArray("L"), nullptr);
  ASSERT_EQ(back.FindArray("L")->size(), 3u);
  EXPECT_EQ((*back.FindArray("L"))[0].GetString(), hundred);
  EXPECT_EQ((*back.FindArray("L"))[1].GetString(), "x y");
  EXPECT_EQ((*back.FindArray("L"))[2].GetString(), hundred + " z");
}

TEST(PropertyList, IntegersBytesAndKeysWrittenTwice) {
  TPropertyListFile file, back;
  CPropertyMap values;
  values.SetInt("Hex", 255, true);
  values.SetInt("Dec", 255, false);
  values.SetInt("Neg", -2, false);
  const uint8_t bytes[] = {0x00, 0x7F, 0xFF};
  values.SetData("Data", bytes, sizeof bytes);
  EXPECT_EQ(values.GetString("Hex"), "$00FF");
  EXPECT_EQ(values.GetString("Dec"), std::string(12, ' ') + "255");
  EXPECT_EQ(values.GetString("Data"), "$007FFF");
  file.SetMap("V", values);
  file.SetInt("Top", 7);
  RoundTrip(file, back);
  CPropertyMap* v = back.FindMap("V");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetInt("Hex"), 255);
  EXPECT_EQ(v->GetInt("Dec"), 255);
  EXPECT_EQ(v->GetInt("Neg"), -2);
  uint8_t read[3] = {};
  v->GetData("Data", read, sizeof read);
  EXPECT_EQ(std::vector<uint8_t>(read, read + 3), std::vector<uint8_t>(bytes, bytes + 3));
  EXPECT_EQ(back.GetInt("Top"), 7);
  // The map's getters need the key; the file's answer a default.
  EXPECT_THROW(v->GetInt("Missing"), std::bad_cast);
  EXPECT_THROW(v->GetBool("Missing"), std::bad_cast);
  EXPECT_EQ(back.GetInt("Missing"), 0);
  EXPECT_FALSE(back.GetBool("Missing"));
  EXPECT_EQ(back.GetString("Missing"), "");

  // A key written twice keeps its first value.
  back.Parse("{\n\tKey = first;\n\tKey = second;\n}");
  EXPECT_EQ(back.GetString("Key"), "first");
  // Inserting a present key through the map keeps the entry too.
  CPropertyMap m;
  m.SetString("A", "x");
  m.AddMap("A");
  EXPECT_EQ(m.GetString("A"), "x");
  m.RemoveKey("A");
  m.RemoveKey("A");
  EXPECT_TRUE(m.empty());
}

TEST(PropertyList, FilesReadWriteAndTheEmptyFile) {
  TempDir dir;
  WriteFileBytes(dir.Path() / "empty", "");
  TPropertyListFile file;
  file.SpecifyPath(dir.Path() / "empty");
  file.SetBool("Stale", true);
  file.Read();
  EXPECT_FALSE(file.HasContent());

  TPropertyListFile missing;
  missing.SpecifyPath(dir.Path() / "absent");
  EXPECT_THROW(missing.Read(), CException_AC);

  TPropertyListFile prefs;
  prefs.SpecifyPath(dir.Path() / "Rules Preferences");
  prefs.SetBool("MountVolume", false);
  prefs.SetBool("NoUserInterface", true);
  prefs.Write();
  EXPECT_EQ(ReadFileBytes(dir.Path() / "Rules Preferences"),
            "{\n\tMountVolume = false;\n\tNoUserInterface = true;\n}");
  prefs.SetBool("MountVolume", true);
  prefs.Write();  // over the existing file
  TPropertyListFile again;
  again.SpecifyPath(dir.Path() / "Rules Preferences");
  again.Read();
  EXPECT_TRUE(again.GetBool("MountVolume"));
  EXPECT_TRUE(again.HasContent());
  again.RemoveAll();
  EXPECT_FALSE(again.HasContent());
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(PropertyList, FileReferencesAndDamagedText) {
  TempDir dir;
  WriteFileBytes(dir.Path() / "target file", "");
  TPropertyListFile file, back;
  file.SetFileSpec("Where", SpecFromPath(dir.Path() / "target file"));
  RoundTrip(file, back);
  EXPECT_EQ(back.FindMap("Where")->GetString("Type"), "furl");
  EXPECT_EQ(PathOfSpec(back.GetFileSpec("Where")), dir.Path() / "target file");
  std::filesystem::remove(dir.Path() / "target file");
  EXPECT_EQ(back.GetFileSpec("Where").parID, 0);
  EXPECT_EQ(back.GetFileSpec("Nowhere").parID, 0);
  // A stated size beyond the digits present is not trusted.
  back.Parse("{ W = { Type = furl; Size = 99999999; Data = $41; }; }");
  EXPECT_EQ(back.GetFileSpec("W").parID, 0);

  // Text that is not a property list does not crash the reader.
  for (const char* text : {"{ a = ", "(((( x", "}", "\"unterminated", "{ k = \"a b", "( \"x y\" "}) {
    TPropertyListFile junk;
    junk.Parse(text);
  }
  std::string deepText;
  for (int i = 0; i < 5000; ++i) deepText += "( ";
  TPropertyListFile deep;
  EXPECT_THROW(deep.Parse(deepText), CException_AC);  // refused, not a stack overflow
}

// Values that are hard to write: every one reads back as it was, as a map's value and as the
// first, middle and last element of an array, at the top and nested in arrays and maps.
TEST(PropertyList, AwkwardValuesRoundTripInEveryPlace) {
  const std::string hundred(100, 'b');
  const std::string values[] = {
      "",
      " ",
      "two words",
      "  leading and trailing  ",
      "a\"quote",
      "\"",
      "\"\"",
      "ends with a quote\"",
      "ends with a backslash\\",
      "semi;colon",
      ";",
      "comma, then more",
      ",",
      "a = b; c = d;",
      "(",
      ")",
      "{ } ( ) , ;",
      "$",
      "$41",
      "\\$",
      "tab\tand\nnew line\rand CR",
      "Caf\xC3\xA9 \xE2\x82\xAC \x8E",  // UTF-8 and a Mac OS Roman byte
      hundred,
      // Escapes that fall on the 72-character cut between pieces.
      std::string(70, 'x') + "\\\"" + std::string(20, 'y'),
      std::string(71, 'x') + "\"" + std::string(20, 'y'),
      std::string(71, 'x') + "\\" + std::string(20, 'y'),
      std::string(71, 'x') + "\t" + std::string(20, 'y'),
      std::string(72, 'x') + "\"",
      std::string(71, 'x') + "\"",
      hundred + "\"; K = v;",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE("value [" + value + "]");
    CPropertyArray list;  // the value as first, middle and last element
    for (int i = 0; i < 3; ++i) list.push_back(CPropertyNode(value));
    CPropertyArray middle;
    middle.push_back(CPropertyNode(std::string("before")));
    middle.push_back(CPropertyNode(value));
    middle.push_back(CPropertyNode(std::string("after")));
    CPropertyMap inner;
    inner.SetString("V", value);
    inner.SetString("W", "next");
    CPropertyArray nested;
    nested.push_back(CPropertyNode(list));
    nested.push_back(CPropertyNode(inner));
    nested.push_back(CPropertyNode(value));
    TPropertyListFile file, back;
    file.SetString("A", value);
    file.SetString("B", "after the value");
    file.SetArray("List", list);
    file.SetArray("Middle", middle);
    file.SetMap("Map", inner);
    file.SetArray("Nested", nested);
    const std::string text = RoundTrip(file, back);
    SCOPED_TRACE(text);
    EXPECT_EQ(back.GetString("A"), value);
    EXPECT_EQ(back.GetString("B"), "after the value");
    ASSERT_NE(back.FindArray("List"), nullptr);
    ASSERT_EQ(back.FindArray("List")->size(), 3u);
    for (const CPropertyNode& node : *back.FindArray("List")) EXPECT_EQ(node.GetString(), value);
    ASSERT_NE(back.FindArray("Middle"), nullptr);
    ASSERT_EQ(back.FindArray("Middle")->size(), 3u);
    EXPECT_EQ((*back.FindArray("Middle"))[1].GetString(), value);
    EXPECT_EQ((*back.FindArray("Middle"))[2].GetString(), "after");
    ASSERT_NE(back.FindMap("Map"), nullptr);
    EXPECT_EQ(back.FindMap("Map")->GetString("V"), value);
    EXPECT_EQ(back.FindMap("Map")->GetString("W"), "next");
    ASSERT_NE(back.FindArray("Nested"), nullptr);
    const CPropertyArray& n = *back.FindArray("Nested");
    ASSERT_EQ(n.size(), 3u);
    ASSERT_EQ(n[0].GetKind(), CPropertyNode::kArray);
    ASSERT_EQ(n[0].GetArray().size(), 3u);
    EXPECT_EQ(n[0].GetArray()[2].GetString(), value);
    ASSERT_EQ(n[1].GetKind(), CPropertyNode::kMap);
    EXPECT_EQ(n[1].GetMap().GetString("V"), value);
    EXPECT_EQ(n[2].GetString(), value);
    // Written again, the tree gives the same text.
    EXPECT_EQ(TextOf(back), text);
  }
}

// Text written by hand, all on one line: a quoted value ends at its closing quote.
TEST(PropertyList, OneLineTextReadsEveryKey) {
  TPropertyListFile file;
  file.Parse("{ F = \"a b\"; G = y; H = ( \"p q\", r, \"s t\" ); I = \"x\\\" y\"; J = \"\"; }");
  EXPECT_EQ(file.GetString("F"), "a b");
  EXPECT_EQ(file.GetString("G"), "y");
  ASSERT_NE(file.FindArray("H"), nullptr);
  ASSERT_EQ(file.FindArray("H")->size(), 3u);
  EXPECT_EQ((*file.FindArray("H"))[0].GetString(), "p q");
  EXPECT_EQ((*file.FindArray("H"))[1].GetString(), "r");
  EXPECT_EQ((*file.FindArray("H"))[2].GetString(), "s t");
  EXPECT_EQ(file.GetString("I"), "x\" y");
  EXPECT_EQ(file.GetString("J"), "");
  EXPECT_EQ(file.GetRoot().GetMap().size(), 5u);
  // Line ends of every kind between the pieces of a long string.
  file.Parse("{\r\n\tK = \r\n\t\t\"ab\"\r\n\t\t\"cd\";\r\n\tL = z;\r\n}");
  EXPECT_EQ(file.GetString("K"), "abcd");
  EXPECT_EQ(file.GetString("L"), "z");
}

// A key that holds a map or an array where a string belongs, or a file reference that lacks a
// field, answers the default rather than throwing.
TEST(PropertyList, WronglyTypedValuesAnswerTheDefault) {
  TPropertyListFile file;
  file.Parse("{ MountVolume = ( ); Count = { }; Name = ( a ); Where = ( ); "
             "NoType = { Size = 4; Data = $41424344; }; NoData = { Type = furl; Size = 4; }; "
             "BadSize = { Type = furl; Size = ( ); Data = $41; }; Text = abc; }");
  EXPECT_FALSE(file.GetBool("MountVolume"));
  EXPECT_EQ(file.GetInt("Count"), 0);
  EXPECT_EQ(file.GetString("Name"), "");
  for (const char* key : {"Where", "NoType", "NoData", "BadSize", "Text", "Absent"}) {
    SCOPED_TRACE(key);
    FSSpec spec;
    EXPECT_NO_THROW(spec = file.GetFileSpec(key));
    EXPECT_EQ(spec.vRefNum, 0);
    EXPECT_EQ(spec.parID, 0);
    EXPECT_TRUE(spec.name.empty());
  }
  // The preferences file of the alias-resolution settings, damaged so.
  TempDir dir;
  const FSSpec spec = SpecFromPath(dir.Path() / "AliasResolutionRules Preferences");
  WriteFileBytes(dir.Path() / "AliasResolutionRules Preferences", "{ MountVolume = ( ); }");
  TPreferencesFile prefs;
  prefs.Load(spec);
  EXPECT_TRUE(prefs.HasContent());
  EXPECT_FALSE(prefs.GetBool("MountVolume"));
}

TEST(PreferencesFile, LoadAndSaveSwallowFileErrors) {
  TempDir dir;
  FSSpec spec = SpecFromPath(dir.Path() / "AliasResolutionRules Preferences");
  TPreferencesFile prefs;
  prefs.Load(spec);
  EXPECT_FALSE(prefs.HasContent());
  prefs.SetBool("SearchMultipleVolumes", true);
  prefs.Save(spec);
  TPreferencesFile again;
  again.Load(spec);
  EXPECT_TRUE(again.GetBool("SearchMultipleVolumes"));
  again.RemoveKey("SearchMultipleVolumes");
  EXPECT_FALSE(again.HasContent());
  prefs.Save(SpecFromPath(dir.Path() / "no folder" / "file"));  // swallowed
}

}  // namespace
