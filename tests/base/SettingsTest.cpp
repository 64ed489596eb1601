// The settings from the file, the environment and the command line, each over the one
// before; a bad file refused whole with its file, line and key named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "base/Settings.h"
#include "support/TestProgram.h"

namespace norvella {
namespace {

// Sets or unsets a variable for one test and puts back what it was.
class Variable {
 public:
  // Holds only the pointer `name`, which must outlive this object because the destructor uses it
  // again; the callers pass string literals. A null `value` unsets the variable for the object's
  // lifetime.
  Variable(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv or unsetenv runs, since either may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Variable() {
    // An empty optional means the variable was not set at all, so it is unset again. A variable
    // that was set to "" holds an empty string here and gets that back.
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
  // Runs before the fixture's members are destroyed, so XDG_CONFIG_HOME still names the temporary
  // folder while the settings are dropped.
  void TearDown() override { ForgetSettings(); }
  std::string ConfigFile() const { return folder.File("norvella/config"); }
  void WriteConfig(const std::string& text) {
    // No error when the folder is already there, so a test can write one config after another in a
    // loop.
    std::filesystem::create_directories(folder.File("norvella"));
    testing::WriteFile(ConfigFile(), text);
  }

  testing::TempFolder folder;
  // Must stay declared after `folder`: its initializer reads the folder's path, and destruction in
  // reverse order puts the variable back before the folder goes.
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
    // Lives for one round of the loop, so each case starts from the surrounding environment. A
    // null value also hides a NORVELLA_CAPITALS the test run inherited.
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
      {"capitals = loud  # mine\n", name + ":1: capitals: \"loud\" is not one of words, smart, off"},
      {"labels = \"Avery 5160\n", name + ":1: labels: the quote before \"Avery 5160\" is never closed"},
      {"labels = \"Avery\" 5160\n",
       name + ":1: labels: \"5160\" after the closing quote (a comment begins with #)"},
      // Numbers the C library would read, which the run could not use.
      {"label-font-size = 0x10\n",
       name + ":1: label-font-size: \"0x10\" is not a size in points from 6 to 72"},
      {"label-font-size = 1e1\n", name + ":1: label-font-size: \"1e1\" is not a size in points from 6 to 72"},
      {"label-start = +5\n", name + ":1: label-start: \"+5\" is not a whole number from 1"},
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

// Values as people write them: words in any case, a comment after a value, a value in
// double quotes holding a "#". A word setting hands its value on in the table's spelling;
// other values keep their case.
TEST_F(SettingsTest, ValuesAsUsersWriteThem) {
  const struct {
    const char* line;
    const char* key;
    const char* value;
  } cases[] = {
      {"capitals = Off", "capitals", "off"},
      {"capitals = SMART", "capitals", "smart"},
      {"search = Ignore-Case", "search", "ignore-case"},
      {"label-align = Centre", "label-align", "centre"},
      {"  capitals=smart  # mine", "capitals", "smart"},
      {"capitals = off#mine", "capitals", "off"},
      {"labels = Avery 5160   # the office sheets", "labels", "Avery 5160"},
      {"labels = avery 5160", "labels", "avery 5160"},  // a name, not a word of the table
      {"printer = \"|lpr -P #2\"  # quoted for its #", "printer", "|lpr -P #2"},
      {"label-font = \" DejaVu Sans Mono \"", "label-font", " DejaVu Sans Mono "},
      {"printer = 5\" labels.pdf", "printer", "5\" labels.pdf"},  // a quote inside a bare value stays
      {"labels = \"\"", "labels", ""},
      {"labels = # none yet", "labels", ""},
      {"label-font-size = 10.5 # points", "label-font-size", "10.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteConfig(std::string(c.line) + "\n");
    const auto problem = LoadSettings({});
    ASSERT_FALSE(problem.has_value()) << *problem;
    EXPECT_EQ(Setting(c.key), c.value);
  }
  std::remove(ConfigFile().c_str());
  Variable environment("NORVELLA_SORT", "Locale");
  ASSERT_FALSE(LoadSettings({"capitals=OFF"}).has_value());
  EXPECT_EQ(Setting("sort"), "locale");
  EXPECT_EQ(Setting("capitals"), "off");
  EXPECT_EQ(SettingOrigin("capitals"), "--set capitals=\"OFF\"");  // told as it was given
}

// The one reading of numbers that both the file's check and the label run use: what the
// check lets pass is a number, and what it refuses is none.
TEST(SettingNumbers, WholeNumbersAndPoints) {
  const struct {
    const char* text;
    std::optional<int64_t> whole;
    std::optional<double> points;
  } cases[] = {
      {"11", 11, 11},
      {"6", 6, 6},
      {"72", 72, 72},
      {"10.5", std::nullopt, 10.5},
      {"1", 1, std::nullopt},
      {"73", 73, std::nullopt},
      {"5.99", std::nullopt, std::nullopt},
      {"72.01", std::nullopt, std::nullopt},
      {"999999999", 999999999, std::nullopt},
      {"1000000000", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1e1", std::nullopt, std::nullopt},
      {"+12", std::nullopt, std::nullopt},
      {"-12", std::nullopt, std::nullopt},
      {"012", std::nullopt, 12},
      {"0", std::nullopt, std::nullopt},
      {"12.", std::nullopt, std::nullopt},
      {".5", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {" 12", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SettingWholeNumber(c.text), c.whole);
    EXPECT_EQ(SettingPoints(c.text), c.points);
    EXPECT_EQ(SettingProblem("label-start", c.text).empty(), c.whole.has_value() || *c.text == '\0');
    EXPECT_EQ(SettingProblem("label-font-size", c.text).empty(), c.points.has_value() || *c.text == '\0');
  }
}

// A settings file that is no plain file is refused by name at once: a FIFO is never
// waited on (nothing writes to it), and a folder or a device never read.
TEST_F(SettingsTest, AFileThatIsNoPlainFileIsRefusedAtOnce) {
  std::filesystem::create_directories(folder.File("norvella"));
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a FIFO", [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }},
      {"a folder", [](const std::string& name) { std::filesystem::create_directory(name); }},
      {"a character device",
       [](const std::string& name) { std::filesystem::create_symlink("/dev/null", name); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(ConfigFile());
    c.make(ConfigFile());
    auto load = std::async(std::launch::async, [] { return LoadSettings({}); });
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // A blocked open of the FIFO ends once a writer comes; then the test fails.
      const int writer = ::open(ConfigFile().c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "the settings file was waited on";
    }
    EXPECT_EQ(load.get().value_or(""), ConfigFile() + ": not a regular file (" + c.what + ")");
  }
  std::filesystem::remove_all(ConfigFile());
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

// The tilde is expanded by setting, not by how the value looks: dir becomes "/home/ann/cards",
// while labels keeps "~/not-a-path" as written.
TEST_F(SettingsTest, HomeFolderInPathsAndTheFileName) {
  Variable home("HOME", "/home/ann");
  WriteConfig("dir = ~/cards\nlabels = ~/not-a-path\n");
  ASSERT_FALSE(LoadSettings({}).has_value());
  EXPECT_EQ(Setting("dir"), "/home/ann/cards");
  EXPECT_EQ(Setting("labels"), "~/not-a-path");
  EXPECT_EQ(SettingsFileName(), ConfigFile());
  // Set over the fixture's own value, which its destructor puts back. The name then comes from
  // HOME and ".config", without another load.
  Variable relative("XDG_CONFIG_HOME", "config");  // a relative name is no folder to look in
  EXPECT_EQ(SettingsFileName(), "/home/ann/.config/norvella/config");
}

}  // namespace
}  // namespace norvella
