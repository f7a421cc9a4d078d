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
