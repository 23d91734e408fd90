// The rules behind the editor's commands that need no thread: the level's validation, the test
// play's arguments, settings and program, the update check's comparison and answers, the bug
// report form, and the start-up windows' first-run count and start-up menu.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "BugReport.h"
#include "EditorFolders.h"
#include "LevelValidation.h"
#include "StartupWindows.h"
#include "TestPlayInGame.h"
#include "UpdateCheck.h"
#include "play_fixture.h"

using namespace editortest;
using editor::EMsgAnswer;

namespace
{

float kIdentity16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class CommandRules : public PlayTest
{};

std::string Lines(const editor::ValidationReport& report)
{
    return report.Describe();
}

} // namespace

TEST_F(CommandRules, ValidationNeedsADominoAndACheckpointAndRecommendsFlyByPointsAndANameWithSummary)
{
    // The fixture's level has three dominoes and nothing else.
    editor::ValidationReport report = editor::EvaluateDominoSet(level);
    EXPECT_FALSE(report.passed);
    EXPECT_EQ("Passed: There must be at least one domino in the set.\n"
              "Failed: There must be at least one camera in the set.\n"
              "Recommended: Add fly-by points to create the intro sequence.\n"
              "Recommended: Your puzzle should have a name and summary.\n\n"
              "Validation has failed. Please review the items above, and make any necessary corrections to your "
              "domino set.",
              Lines(report));
    EXPECT_STREQ("Validation_Cameras.htm", report.checks[1].helpTopic);

    // A failing set shows the report even when not asked to; the result is 0.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_EQ(0, editor::ValidateDominoSet(level, false));
    ASSERT_EQ(1u, m_ui->GetCalls().size());
    EXPECT_EQ(editor::kValidationCaption, m_ui->GetCalls()[0].caption);

    ASSERT_NE(nullptr, TumbleMgr_AddCheckpoint(kIdentity16));
    // Blank-only name and summary count as missing.
    level->SetName("  \t ");
    level->SetComments("Topple them all.");
    report = editor::EvaluateDominoSet(level);
    EXPECT_TRUE(report.passed);
    EXPECT_EQ(editor::EValidationMark::MissedRecommendation, report.checks[3].Mark());
    EXPECT_STREQ(editor::kValidationPassedText, report.ResultText());
    EXPECT_EQ(1, editor::ValidateDominoSet(level, false)) << "a passing set shows nothing unless asked";
    EXPECT_EQ(1u, m_ui->GetCalls().size());

    level->SetName("Chain");
    ASSERT_NE(nullptr, TumbleMgr_AddFlyByPoint(kIdentity16));
    report = editor::EvaluateDominoSet(level);
    for (const editor::ValidationCheck& check : report.checks)
        EXPECT_EQ(editor::EValidationMark::Passed, check.Mark()) << check.text;
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    EXPECT_EQ(1, editor::ValidateDominoSet(level, true));
    EXPECT_EQ(2u, m_ui->GetCalls().size());
    EXPECT_EQ(0, editor::ValidateDominoSet(nullptr, false));
}

TEST(TestPlayArguments, EachCheckBoxStateGivesItsArguments)
{
    struct Case
    {
        bool music, skip, animate;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {false, false, true, {"playmusic=0"}}, // the defaults
        {true, true, true, {"skipintro=1"}},
        {true, false, false, {"allowposttopplecamanimation=0"}},
        {false, true, false, {"playmusic=0", "skipintro=1", "allowposttopplecamanimation=0"}},
        {true, false, true, {}},
    };
    for (const Case& c : cases)
    {
        editor::TestSettings settings;
        settings.playMusic = c.music;
        settings.skipFlyBy = c.skip;
        settings.animateCamera = c.animate;
        std::vector<std::string> expected = {"startupmode=test", "startupset=/tmp/a b/editor.set"};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(expected, editor::BuildTestPlayArguments("/tmp/a b/editor.set", settings));
    }
}

TEST_F(CommandRules, TheGameProgramIsTheInstallationsOwnExecutableFile)
{
    const fs::path program = m_install / editor::kGameProgramName;
    EXPECT_FALSE(editor::FindGameProgram()) << "missing";
    fs::create_directories(m_install / "elsewhere");
    {
        std::ofstream(program) << "#!/bin/sh\n";
    }
    chmod(program.c_str(), 0644);
    EXPECT_FALSE(editor::FindGameProgram()) << "not executable";
    chmod(program.c_str(), 0755);
    ASSERT_TRUE(editor::FindGameProgram());
    EXPECT_EQ(fs::canonical(program).string(), *editor::FindGameProgram());

    // A link leading out of the installation is not the game.
    const fs::path outside = m_root / "outside";
    {
        std::ofstream(outside) << "#!/bin/sh\n";
    }
    chmod(outside.c_str(), 0755);
    fs::remove(program);
    fs::create_symlink(outside, program);
    EXPECT_FALSE(editor::FindGameProgram());
    // A folder of that name is no program either.
    fs::remove(program);
    fs::create_directories(program);
    EXPECT_FALSE(editor::FindGameProgram());
}

TEST_F(CommandRules, TestSettingsComeBackAsLastWritten)
{
    editor::TestSettings settings = editor::TestSettings::Read();
    EXPECT_FALSE(settings.playMusic);
    EXPECT_FALSE(settings.skipFlyBy);
    EXPECT_TRUE(settings.animateCamera);
    settings.playMusic = true;
    settings.animateCamera = false;
    settings.Write();
    const editor::TestSettings read = editor::TestSettings::Read();
    EXPECT_TRUE(read.playMusic);
    EXPECT_FALSE(read.skipFlyBy);
    EXPECT_FALSE(read.animateCamera);
}

TEST(UpdateComparison, OnlyANewerDottedVersionIsOffered)
{
    struct Case
    {
        const char* published;
        const char* own;
        bool newer;
    };
    const Case cases[] = {
        {"1.0.2", "1.0.2", false},   {"1.0.10", "1.0.9", true}, {"1.0.9", "1.0.10", false}, // an older one
        {"2", "1.9.9", true},        {"1.0", "1.0.0", false},   {"1.0.0.1", "1.0", true},
        {"Beta", "beta", true}, // not dotted numbers: exact comparison, case counts
        {"1.0-rc", "1.0-rc", false}, {"", "1.0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.newer, editor::IsNewerVersion(c.published, c.own)) << c.published << " vs " << c.own;
}

TEST(UpdateComparison, TheResultTextsNameTheHostAndBothVersions)
{
    EXPECT_EQ(editor::kNoUpdatesText, editor::EvaluateUpdate(true, std::string("1.2"), "h", "1.2").text);
    const editor::UpdateCheckResult offer = editor::EvaluateUpdate(true, std::string("1.3"), "h", "1.2");
    EXPECT_TRUE(offer.offerUpdate);
    EXPECT_EQ("A new update is available!\n\nUpdate version: 1.3\nYour version  : 1.2\n\nWould you like to update now?",
              offer.text);
    EXPECT_EQ("Could not access updates.example.org to check for updates.\n\nPlease ensure you are connected to the "
              "internet, and try again later.",
              editor::EvaluateUpdate(false, std::nullopt, "updates.example.org", "1.2").text);
    EXPECT_EQ(editor::kUpdateUnexpectedText, editor::EvaluateUpdate(true, std::nullopt, "h", "1.2").text);
    EXPECT_EQ("updates.example.org", editor::GetUpdateHostName("https://updates.example.org:8443/x"));
    EXPECT_EQ("127.0.0.1", editor::GetUpdateHostName("http://127.0.0.1:5000"));
    EXPECT_EQ("", editor::GetUpdateFileUrl(""));
    EXPECT_EQ("http://h/updates/tumblixdemo/version.xml", editor::GetUpdateFileUrl("http://h"));
}

TEST_F(CommandRules, TheUpdateAnswerAsksAndWantsTheLevelSavedFirst)
{
    const editor::UpdateCheckResult none{editor::kNoUpdatesText, false};
    const editor::UpdateCheckResult offer{"A new update is available!", true};
    struct Case
    {
        const editor::UpdateCheckResult* result;
        bool modified;
        std::vector<EMsgAnswer> answers;
        bool accepted;
        const char* lastText;
    };
    const Case cases[] = {
        {&none, false, {EMsgAnswer::Ok}, false, editor::kNoUpdatesText},
        {&offer, false, {EMsgAnswer::No}, false, "A new update is available!"},
        {&offer, true, {EMsgAnswer::Yes, EMsgAnswer::Ok}, false, editor::kUpdateSaveFirstText},
        {&offer, false, {EMsgAnswer::Yes}, true, "A new update is available!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lastText);
        const std::size_t before = m_ui->GetCalls().size();
        for (EMsgAnswer answer : c.answers)
            m_ui->QueueMessageAnswer(answer);
        EXPECT_EQ(c.accepted, editor::AnswerUpdateResult(*c.result, c.modified));
        ASSERT_EQ(before + c.answers.size(), m_ui->GetCalls().size());
        EXPECT_EQ(c.lastText, m_ui->GetCalls().back().text);
        EXPECT_EQ(editor::kUpdateCaption, m_ui->GetCalls().back().caption);
    }
}

TEST_F(CommandRules, TheReportFormNamesOnlyTheFirstMissingField)
{
    struct Case
    {
        editor::BugReportForm form;
        std::optional<editor::EReportField> missing;
        const char* text;
    };
    const Case cases[] = {
        {{"", "", "", ""}, editor::EReportField::Name, "Please enter your name at the top."},
        {{"Ann", "", "", ""}, editor::EReportField::Email, "Please enter your e-mail address."},
        {{"Ann", "a@b", "", "steps"},
         editor::EReportField::Description,
         "Please enter a description of the problem or suggestion you would like to submit."},
        {{"Ann", "a@b", "It fell.", ""}, std::nullopt, nullptr}, // the steps may stay empty
    };
    for (const Case& c : cases)
    {
        const std::size_t before = m_ui->GetCalls().size();
        if (c.missing)
            m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
        EXPECT_EQ(c.missing, editor::CheckBugReportForm(c.form));
        if (c.text == nullptr)
            EXPECT_EQ(before, m_ui->GetCalls().size());
        else
        {
            ASSERT_EQ(before + 1, m_ui->GetCalls().size());
            EXPECT_EQ(c.text, m_ui->GetCalls().back().text);
            EXPECT_EQ(editor::EMsgIcon::Error, m_ui->GetCalls().back().style.icon);
        }
    }
    // A 2000-character description goes whole; the 2001st is refused, letters kept whole.
    const std::string full(2000, 'x');
    EXPECT_EQ(full, editor::LimitReportText(full, editor::kReportTextLimit));
    EXPECT_EQ(full, editor::LimitReportText(full + "y", editor::kReportTextLimit));
    EXPECT_EQ("a\xC3\xA9", editor::LimitReportText("a\xC3\xA9z", 2));
}

TEST_F(CommandRules, TheFirstRunDialogShowsOnceAndTheCountGoesOnFromTwo)
{
    std::vector<std::string> opened;
    std::vector<std::string> help;
    int asked = 0;
    editor::EFirstRunChoice choice = editor::EFirstRunChoice::SampleSet;
    const editor::FirstRunActions actions{
        [&] {
            ++asked;
            return choice;
        },
        [&](const std::string& book, const std::string& page) { help.push_back(book + "/" + page); },
        [&](const std::string& path) { opened.push_back(path); }};

    EXPECT_TRUE(editor::RunFirstRunCheck(actions));
    EXPECT_EQ(2u, editor::ReadEditorDWord("EditorUseCount", 0));
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(editor::GetExtrasPath() + "/Your First Domino Set.set", opened[0]);
    EXPECT_FALSE(editor::RunFirstRunCheck(actions));
    EXPECT_EQ(3u, editor::ReadEditorDWord("EditorUseCount", 0));
    EXPECT_EQ(1, asked);

    // A stored 0 counts as a first run too; the tutorial opens its help page.
    editor::WriteEditorDWord("EditorUseCount", 0);
    choice = editor::EFirstRunChoice::Tutorial;
    EXPECT_TRUE(editor::RunFirstRunCheck(actions));
    EXPECT_EQ((std::vector<std::string>{"editor/Your_First_Domino_Set.htm"}), help);
    EXPECT_EQ(2u, editor::ReadEditorDWord("EditorUseCount", 0)) << "a first start, as with no key";
}

TEST_F(CommandRules, TheStartupMenuWithItsSwitchOn)
{
    EXPECT_FALSE(editor::kStartupMenuSwitch) << "the editor does not offer it";
    EXPECT_TRUE(editor::ShouldShowStartupMenu("", false, true));
    EXPECT_FALSE(editor::ShouldShowStartupMenu("level.set", false, true));
    EXPECT_FALSE(editor::ShouldShowStartupMenu("", true, true));
    EXPECT_FALSE(editor::ShouldShowStartupMenu("", false, editor::kStartupMenuSwitch));

    editor::CStartupMenuModel menu;
    for (int i = 0; i < 8; ++i)
        menu.AddRecentFile(i == 1 ? std::string() : "/levels/set" + std::to_string(i) + ".set");
    menu.AddRecentFile("bare.set");
    EXPECT_EQ(6u, menu.GetRecentFiles().size()) << "at most six links; empty entries skipped";
    EXPECT_EQ("set0.set", menu.GetRecentLinkTexts()[0]);
    EXPECT_EQ("Tumblix Editor - Version 1.2", menu.GetTitle("1.2"));

    EXPECT_FALSE(menu.CanEnd()) << "Return before a choice does nothing";
    EXPECT_FALSE(menu.OnChooseFile(std::nullopt));
    EXPECT_FALSE(menu.OnRecentLink(editor::kRecentLinkFirstId + 6));
    EXPECT_FALSE(menu.CanEnd());
    ASSERT_TRUE(menu.OnRecentLink(editor::kRecentLinkFirstId + 1));
    EXPECT_TRUE(menu.CanEnd());
    EXPECT_EQ("/levels/set2.set", menu.GetPath());

    // A chosen file that does not exist: the message, then a new level.
    m_ui->QueueMessageAnswer(EMsgAnswer::Ok);
    const editor::StartupOpen missing = editor::ResolveStartupChoice(menu);
    EXPECT_EQ("", missing.path);
    EXPECT_EQ("Could not open file '/levels/set2.set'", m_ui->GetCalls().back().text);

    const fs::path level = m_root / "chosen.set";
    {
        std::ofstream(level) << "x";
    }
    ASSERT_TRUE(menu.OnNewProject(std::make_pair(false, level.string())));
    const editor::StartupOpen fromTemplate = editor::ResolveStartupChoice(menu);
    EXPECT_EQ(level.string(), fromTemplate.path);
    EXPECT_TRUE(fromTemplate.untitled) << "a template opens as an untitled copy";
    ASSERT_TRUE(menu.OnNewProject(std::make_pair(true, std::string())));
    EXPECT_TRUE(editor::ResolveStartupChoice(menu).contentPack);

    menu.OnDestroy(false);
    EXPECT_EQ(0u, editor::ReadEditorDWord("ShowStartupMenu", 1));
}

TEST(StartupConsole, TheTitleCarriesTheVersionAndLinesFollowInOrder)
{
    EXPECT_EQ("Tumblix Editor v1.0.3", editor::GetStartupConsoleTitle("1.0.3"));
    EXPECT_EQ("one\ntwo\n", editor::AppendStartupLine(editor::AppendStartupLine("", "one"), "two"));
}
