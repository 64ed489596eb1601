// The settings from the file, the environment and the command line, each over the one
// before; a bad file refused whole with its file, line and key named.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/Settings.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

// Sets or unsets a variable for one test and puts back what it was.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Variable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class SettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { ForgetSettings(); }
  std::string ConfigFile() const { return folder.File("norvella/config"); }
  void WriteConfig(const std::string& text) {
    std::filesystem::create_directories(folder.File("norvella"));
    testing::WriteFile(ConfigFile(), text);
  }

  testing::TempFolder folder;
  Variable config{"XDG_CONFIG_HOME", folder.path().c_str()};
};

TEST_F(SettingsTest, CommandLineOverEnvironmentOverFileOverDefault) {
  struct Case {
    const char* file;         // the line in the settings file, or nullptr for no file
    const char* environment;  // NORVELLA_CAPITALS, or nullptr for unset
    const char* given;        // --set, or nullptr
    const char* value;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "words"},
      {"capitals = off", nullptr, nullptr, "off"},
      {"capitals = off", "smart", nullptr, "smart"},
      {"capitals = off", "", nullptr, "off"},  // set but empty counts as unset
      {"capitals = off", "smart", "capitals=words", "words"},
      {nullptr, nullptr, "capitals=off", "off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " / " + (c.environment ? c.environment : "-") +
                 " / " + (c.given ? c.given : "-"));
    if (c.file)
      WriteConfig(std::string("# my settings\n\n") + c.file + "\n");
    else
      std::remove(ConfigFile().c_str());
    Variable environment("NORVELLA_CAPITALS", c.environment);
    std::vector<std::string> given;
    if (c.given) given.push_back(c.given);
    const auto problem = LoadSettings(given);
    ASSERT_FALSE(problem.has_value()) << *problem;
    EXPECT_EQ(Setting("capitals"), c.value);
  }
}

TEST_F(SettingsTest, EverySettingHasItsVariable) {
  const struct {
    const char* key;
    const char* variable;
    const char* value;
  } cases[] = {
      {"dir", "NORVELLA_DIR", "/cards"},           {"printer", "NORVELLA_PRINTER", "cups:Office"},
      {"labels", "NORVELLA_LABELS", "Avery 5160"}, {"label-start", "NORVELLA_LABEL_START", "3"},
      {"capitals", "NORVELLA_CAPITALS", "off"},    {"search", "NORVELLA_SEARCH", "ignore-case"},
      {"sort", "NORVELLA_SORT", "locale"},         {"vdir-version", "NORVELLA_VDIR_VERSION", "4.0"},
  };
  WriteConfig(
      "dir = /file/cards\nprinter = file.pdf\nlabels = Avery 5161\nlabel-start = 2\ncapitals = smart\n"
      "search = exact\nsort = bytes\n");
  ASSERT_FALSE(LoadSettings({}).has_value());
  EXPECT_EQ(Setting("dir"), "/file/cards");
  EXPECT_EQ(Setting("labels"), "Avery 5161");
  EXPECT_EQ(SettingOrigin("labels"), "labels = \"Avery 5161\" (" + ConfigFile() + " line 3)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(EnvironmentName(c.key), c.variable);
    Variable environment(c.variable, c.value);
    EXPECT_EQ(Setting(c.key), c.value);
    EXPECT_EQ(SettingOrigin(c.key), std::string(c.variable) + "=\"" + c.value + "\"");
  }
}

TEST_F(SettingsTest, BadFileRefusedWholeWithItsLineAndKey) {
  const std::string name = folder.path() + "/norvella/config";
  const struct {
    const char* text;
    std::string message;
  } cases[] = {
      {"capitals = off\ncolour = blue\n",
       name +
           ":2: unknown setting \"colour\" (the settings are dir, printer, labels, label-start, "
           "label-font, label-font-size, label-align, capitals, search, sort, import-strict, vdir-version)"},
      {"capitals = off\n# search\nsearch = fuzzy\n",
       name + ":3: search: \"fuzzy\" is not one of exact, ignore-case"},
      {"capitals off\n", name + ":1: \"capitals off\" is no setting (a line reads key = value)"},
      // A folder for CardDAV is never written in 2.1, which servers refuse.
      {"vdir-version = 2.1\n", name + ":1: vdir-version: \"2.1\" is not one of 3.0, 4.0"},
      {"capitals = off\nlabel-start = 0\n", name + ":2: label-start: \"0\" is not a whole number from 1"},
      {"label-start = 2x\n", name + ":1: label-start: \"2x\" is not a whole number from 1"},
      // A comment is a line of its own: after a value it is part of the value.
      {"  capitals=smart  # mine\n",
       name + ":1: capitals: \"smart  # mine\" is not one of words, smart, off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteConfig(c.text);
    const auto problem = LoadSettings({});
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(*problem, c.message);
    // The good line before the bad one is not taken.
    EXPECT_EQ(Setting("capitals"), "words");
  }
}

TEST_F(SettingsTest, BadEnvironmentAndCommandLineNamed) {
  {
    Variable environment("NORVELLA_SORT", "alphabet");
    EXPECT_EQ(LoadSettings({}).value_or(""), "NORVELLA_SORT: \"alphabet\" is not one of bytes, locale");
  }
  EXPECT_EQ(LoadSettings({"capitals=loud"}).value_or(""),
            "--set capitals: \"loud\" is not one of words, smart, off");
  EXPECT_EQ(LoadSettings({"colour=blue"}).value_or(""),
            "--set colour=blue: unknown setting \"colour\" (the settings are dir, printer, labels, "
            "label-start, label-font, label-font-size, label-align, capitals, search, sort, import-strict, "
            "vdir-version)");
}

TEST_F(SettingsTest, HomeFolderInPathsAndTheFileName) {
  Variable home("HOME", "/home/ann");
  WriteConfig("dir = ~/cards\nlabels = ~/not-a-path\n");
  ASSERT_FALSE(LoadSettings({}).has_value());
  EXPECT_EQ(Setting("dir"), "/home/ann/cards");
  EXPECT_EQ(Setting("labels"), "~/not-a-path");
  EXPECT_EQ(SettingsFileName(), ConfigFile());
  Variable relative("XDG_CONFIG_HOME", "config");  // a relative name is no folder to look in
  EXPECT_EQ(SettingsFileName(), "/home/ann/.config/norvella/config");
}

}  // namespace
}  // namespace norvella
