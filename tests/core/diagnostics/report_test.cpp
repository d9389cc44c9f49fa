/*
 * Pins the text of the diagnostics report and the redaction that runs over it. Two tests compare
 * build_diagnostics_report whole, with report_tail supplying the snapshot and log sections; the
 * others search the report for fragments. The redaction rules are tested directly through the
 * redact helper, one at a time: listed secrets, the home folder, user names in paths, password
 * arguments and mail addresses. Two more tests put such values into a DiagnosticsInput and look
 * for them in the finished report, so the rules are also seen working on facts, problem text and
 * log.
 */
#include "core/diagnostics/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

using Secrets = std::vector<std::string>;

std::string redact(std::string_view text, const Secrets& secrets = {},
                   std::optional<std::string> home = std::nullopt) {
  return redact_text(text, secrets, home);
}

// The JSON comes from serialize_snapshot itself, so the comparisons fix where this section stands
// and that it is indented, not what the JSON says.
std::string report_tail(const Snapshot& snapshot, std::string_view log) {
  return "\n-- snapshot\n" + serialize_snapshot(snapshot, json::Layout::Indented) + "\n\n-- log\n" +
         std::string(log);
}

TEST(DiagnosticsReport, EmptySnapshot) {
  DiagnosticsInput in;
  in.version = "1.4.0";
  in.facts = {{"log", "/data/logs/launcher.log"}, {"steam", "not found"}};
  in.log_tail = "2026-01-01T00:00:00Z started\n";
  // Facts are printed as "name: value" in their given order. With no checkup there is no "server
  // queries" line, while the other checks keep their lines and say "not run" or "none".
  EXPECT_EQ(build_diagnostics_report(in),
            "KOVRA launcher 1.4.0\n"
            "os: windows x86_64\n"
            "\n"
            "log: /data/logs/launcher.log\n"
            "steam: not found\n"
            "steam account: none\n"
            "time in the game: none\n"
            "community staff: none\n"
            "news posts: 0\n"
            "\n"
            "-- checks\n"
            "connection check: not run\n"
            "last game link: none\n"
            "last launch problem: none\n" +
                report_tail(in.snapshot, in.log_tail));
}

TEST(DiagnosticsReport, FullSnapshot) {
  DiagnosticsInput in;
  in.version = "2.0.1";
  Snapshot& s = in.snapshot;
  s.seq = 9;
  // The final true is what makes the report say "confirmed by sign-in"; with false, as in the next
  // test, it says "found".
  s.body.steam_account = SteamAccount{"76561197960287930", "Player", std::nullopt, true};
  s.body.played = Played{3600, std::nullopt};
  s.body.staff = Staff{};
  s.body.news.posts.resize(2);
  Checkup checkup;
  checkup.phase = CheckupPhase::Done;
  checkup.server_id = "main";
  // One finding without fields, one with an enum and one with a list, to cover each way a finding
  // is printed. The quotes inside the name come out escaped.
  checkup.findings = {Finding::NoInternet{},
                      Finding::BattleyeService{BattlEyeServiceState::Stopped},
                      Finding::VpnOn{{"Wire \"G\""}}};
  checkup.link = LinkStats{4, 1, 30, std::nullopt};
  checkup.at = 1700000000;
  s.body.checkup = checkup;
  // The duration is the difference of the first two numbers, 160 - 100 = 60 s. The closing 3 does
  // not show up in the summary line.
  s.body.last_link = LinkSummary{100, 160, 2, 15, 7, 55, true, 3};
  s.body.launch_problem = Problem::GameCrashed{CrashCause::OutOfMemory};
  // Optional values print as Some(30) or None. No facts were given, so the steam account line
  // follows the blank line directly.
  EXPECT_EQ(build_diagnostics_report(in),
            "KOVRA launcher 2.0.1\n"
            "os: windows x86_64\n"
            "\n"
            "steam account: confirmed by sign-in\n"
            "time in the game: shown\n"
            "community staff: shown\n"
            "news posts: 2\n"
            "\n"
            "-- checks\n"
            "connection check: Done at 1700000000 for main: NoInternet; BattleyeService { state: "
            "Stopped }; VpnOn { names: [\"Wire \\\"G\\\"\"] }\n"
            "server queries: 4 sent, 1 lost, ping Some(30) ms, spread None ms\n"
            "last game link: 60 s, 2 stalls (longest 15 s), 7 bad packets, weakest Wi-Fi Some(55), "
            "samples lost: true\n"
            "last launch problem: GameCrashed { cause: Some(OutOfMemory) }\n" +
                report_tail(s, ""));
}

TEST(DiagnosticsReport, CheckupWithoutFindingsOrServer) {
  DiagnosticsInput in;
  in.snapshot.body.steam_account =
      SteamAccount{"76561197960287930", std::nullopt, std::nullopt, false};
  Checkup checkup;
  checkup.at = 5;
  in.snapshot.body.checkup = checkup;
  // The end, 100, lies before the start, 200; the report must show 0 s rather than a negative or
  // wrapped number.
  in.snapshot.body.last_link = LinkSummary{200, 100, 0, 0, 0, std::nullopt, false, 0};
  const std::string report = build_diagnostics_report(in);
  EXPECT_NE(report.find("steam account: found\n"), std::string::npos);
  EXPECT_NE(report.find("\nconnection check: Running at 5 for no server: nothing found\n"
                        "last game link: 0 s, 0 stalls (longest 0 s), 0 bad packets, weakest "
                        "Wi-Fi None, samples lost: false\n"),
            std::string::npos)
      << report;
  // This checkup has no link numbers, so its line is left out instead of printed with zeros.
  EXPECT_EQ(report.find("server queries:"), std::string::npos);
}

// A report seeded with every kind of secret the launcher knows: none of them is left in it.
TEST(DiagnosticsReport, HidesEverySecretKind) {
  const std::string key = "kv1.c2lnbmluLWtleS1zZWNyZXQ";
  const std::string password = "Tr0ub4dor&3";
  const std::string login = "steamlogin_77";
  // The space in the user name matters: a rule that stops at blanks would leave "Doe" behind.
  const std::string home = R"(C:\Users\Jane Doe)";
  DiagnosticsInput in;
  in.version = "1.0.0";
  // Three spellings meet different rules: the exact home path becomes "~", the lower-case one with
  // forward slashes loses just its user name, and so does the folder of another user on another
  // drive.
  in.facts = {{"log", R"(C:\Users\Jane Doe\AppData\Roaming\kovra\logs\launcher.log)"},
              {"steam", R"(c:/users/jane doe/Steam)"},
              {"dayz", R"(D:\Users\jsmith\DayZ)"}};
  in.secrets = {key, password};
  in.steam_login_names = {login};
  in.home = home;
  in.snapshot.body.launch_problem =
      Problem::ActionFailed{Action::Launch, "key " + key + " refused for " + login};
  // Each line carries a different kind: a listed key, a password argument, a quoted argument with
  // a space in it, a mail address, a login name, and the home path with doubled backslashes as
  // JSON writes it.
  in.log_tail = "signin: key " + key + "\n" +
                "launch: DayZ_BE.exe -connect=1.2.3.4 -port=2302 "
                "-password=" +
                password + " -name=Jane\n" + "launch: \"-password=other secret\"\n" +
                "site answered for jane.doe+kovra@example.co.uk.\n" + "steam: account " + login +
                " signed in\n" + "json: \"C:\\\\Users\\\\Jane Doe\\\\Documents\"\n";
  const std::string report = build_diagnostics_report(in);
  // Single words of the spaced values are searched too, so hiding just the first half of "other
  // secret" would fail.
  for (const std::string& leaked :
       {key, password, login, std::string("Jane Doe"), std::string("jane doe"),
        std::string("jsmith"), std::string("other"), std::string("secret"), std::string("jane.doe"),
        std::string("example.co.uk")}) {
    EXPECT_EQ(report.find(leaked), std::string::npos) << leaked << "\n" << report;
  }
  EXPECT_NE(report.find("log: ~\\AppData\\Roaming\\kovra\\logs\\launcher.log\n"),
            std::string::npos);
  EXPECT_NE(report.find("steam: c:/users/***/Steam\n"), std::string::npos);
  EXPECT_NE(report.find("dayz: D:\\Users\\***\\DayZ\n"), std::string::npos);
  // The value ends at the blank, so the arguments around it stay readable.
  EXPECT_NE(report.find("-port=2302 -password=*** -name=Jane\n"), std::string::npos);
  EXPECT_NE(report.find("site answered for ***.\n"), std::string::npos);
  // Doubled backslashes keep the path from matching the home folder as given; the user name rule
  // hides the name instead.
  EXPECT_NE(report.find("\"C:\\\\Users\\\\***\\\\Documents\""), std::string::npos) << report;
}

TEST(RedactText, Secrets) {
  // The long secret goes first; the short one, its first half, only where it stands alone.
  EXPECT_EQ(redact("abcdef abc xabc abcx abc. (abc)", {"abc", "abcdef"}),
            "*** *** xabc abcx ***. (***)");
  // A short secret right after a hidden one has "*" before it.
  EXPECT_EQ(redact("secretxyz", {"xyz", "secret"}), "******");
  // The longer secret goes even with letters after it, but "xyz" is followed by "q" and so does
  // not stand alone.
  EXPECT_EQ(redact("secretxyzq", {"xyz", "secret"}), "***xyzq");
  EXPECT_EQ(redact("abc", {"abc"}), "***");
  // Accented letters and digits count as neighbours just like plain letters.
  EXPECT_EQ(redact("Éabc abcé 1abc", {"abc"}), "Éabc abcé 1abc");
  // Four characters of two bytes each: long enough to go wherever it stands.
  EXPECT_EQ(redact("xпарольx", {"пароль"}), "x***x");
  // An empty secret must be skipped, since it would match at every position.
  EXPECT_EQ(redact("keep", {""}), "keep");
  // Wherever "aa" is found here, another letter touches it.
  EXPECT_EQ(redact("aaaa", {"aa"}), "aaaa");
}

TEST(RedactText, HomeFolder) {
  // The closing separator of the home folder is dropped before matching, so the path is also found
  // at the end of the text, where no separator follows.
  EXPECT_EQ(redact(R"(C:\Users\Me\a and C:\Users\Me)", {}, R"(C:\Users\Me\)"), R"(~\a and ~)");
  // Nothing is left of this home folder once its separators are dropped, so it must not match
  // anything.
  EXPECT_EQ(redact("/x/y", {}, "//\\"), "/x/y");
  EXPECT_EQ(redact("a/b", {}, "a"), "a/b");
  EXPECT_EQ(redact("/home/me/x", {}, "/home/me/"), "~/x");
}

TEST(RedactText, UserNamesInOtherPaths) {
  // The folder name matches in any case. In the last path a blank follows the separators, so there
  // is no name to hide.
  EXPECT_EQ(redact(R"(E:\USERS\Bob\x /home/al/y \users\\ z)"),
            R"(E:\USERS\***\x /home/***/y \users\\ z)");
  // A name ends at a blank, and "users" counts only with a separator right before it: " users/x"
  // and "myusers/x" stay.
  EXPECT_EQ(redact("C:/Users/Public users/x myusers/x"), "C:/Users/*** users/x myusers/x");
  // The home folder's user name is hidden whole in other spellings of it, spaces included.
  EXPECT_EQ(redact(R"(c:/users/jane doe/x and d:\users\other name)", {}, R"(C:\Users\Jane Doe)"),
            R"(c:/users/***/x and d:\users\*** name)");
}

TEST(RedactText, PasswordValues) {
  EXPECT_EQ(redact("a -password=hunter2 b"), "a -password=*** b");
  // A quoted argument keeps the whole value hidden, spaces included, but not past its line.
  EXPECT_EQ(redact("\"-password=two words\" x"), "\"-password=***\" x");
  EXPECT_EQ(redact("\"-password=open quote\nnext line"), "\"-password=***\nnext line");
  EXPECT_EQ(redact("-password=\"rest"), "-password=***\"rest");
  // An empty value gets the stars too, so the result does not tell that nothing was there.
  EXPECT_EQ(redact("end -password="), "end -password=***");
  // The two bytes are a no-break space in UTF-8, which ends the value like a plain blank and is
  // kept.
  EXPECT_EQ(redact("-password=a\xc2\xa0next"), "-password=***\xc2\xa0next");
  EXPECT_EQ(redact("-password=x\n-password=y"), "-password=***\n-password=***");
}

TEST(RedactText, MailAddresses) {
  EXPECT_EQ(redact("mail me: a.b+c@mail.example.org, ok"), "mail me: ***, ok");
  // An address needs text before the @ and a dot in the domain, and a last part of one letter, as
  // in "b.c", is not enough.
  EXPECT_EQ(redact("x@y z@localhost @example.com a@b.c"), "x@y z@localhost @example.com a@b.c");
  EXPECT_EQ(redact("(user@example.com)"), "(***)");
}

TEST(RedactText, RunsOverTheWholeReport) {
  DiagnosticsInput in;
  in.secrets = {"hunter22"};
  in.snapshot.body.launch_problem = Problem::ActionFailed{Action::Launch, "pw hunter22"};
  in.log_tail = "line with hunter22\n";
  // The problem text and the log sit in different sections, so both fragments below are needed to
  // show that the whole report is covered.
  const std::string report = build_diagnostics_report(in);
  EXPECT_EQ(report.find("hunter22"), std::string::npos);
  EXPECT_NE(report.find("line with ***\n"), std::string::npos);
  EXPECT_NE(report.find("pw ***"), std::string::npos);
}

}  // namespace
}  // namespace kovra::core
