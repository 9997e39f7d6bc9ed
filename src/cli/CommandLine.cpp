// The command line of veldramor-cli: its global options and the dispatch of its commands, which
// veldramor-mpi runs as well.
#include "CliCommon.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// --help: this head, the commands, then kHelpTail and the commands' own usage texts.
const char* const kHelpHead =
    "usage: veldramor-cli COMMAND ARGS...\n"
    "\n"
    "Analyses a forum log (Shift-JIS text) or reads a battle parameter file and prints what the\n"
    "application shows. FILE is a battle parameter file when its name ends in exactly \".wrp\";\n"
    "otherwise its content decides: a mail archive, a chat export, a thread file, a CSV file, a\n"
    "WhatsApp or LINE chat text, or else a forum log (see \"inputs\" below). Every command\n"
    "takes several FILEs (FILE...): see \"several inputs\" below.\n"
    "\n"
    "commands:\n";

// Text that Help places after the command list. Its option texts describe checks made below:
// --max-expanded, --reply-rule, --subreddit and --input-format are refused when given twice,
// --channel may repeat, and --csv-columns is refused with another --input-format. A change to
// either this text or those checks should be matched in the other.
const char* const kHelpTail =
    "\n"
    "  --input-format log|mbox|pipermail|chat|dat|csv|whatsapp|line|telegram|slack|reddit|\n"
    "                 stackexchange\n"
    "                           read FILE in that format whatever its content (once; not for\n"
    "                           a FILE ending in .wrp)\n"
    "  --reply-rule links|adjacent[:MINUTES]|none\n"
    "                           how messages become comments (once): links, the replies the\n"
    "                           input names; adjacent:M, also a message that answers none\n"
    "                           comments on the message before it in its file when that one\n"
    "                           is another author's and at most M minutes older (0 to 525600;\n"
    "                           adjacent alone is adjacent:5); none, every message a root.\n"
    "                           Default per file: adjacent:5 for whatsapp and line, which name\n"
    "                           no replies, links for the others\n"
    "  --channel NAME[,NAME...] read only the messages of these channels (chats of a Telegram\n"
    "                           export, channels of a Slack export or a chat export), by the\n"
    "                           names the input gives them; may be given again to add more\n"
    "  --subreddit NAME[,NAME...]  read only the comments and submissions of these communities\n"
    "                           of a reddit dump (names compared without case; once)\n"
    "  --max-expanded BYTES     the most bytes the compressed files and archives of one run\n"
    "                           may grow by when expanded, all together (default 17179869184,\n"
    "                           16 GiB); a compression bomb stops there with an error (once)\n"
    "  --strict                 fail an import at its first message that cannot be read whole,\n"
    "                           with the reason, and at a damaged compressed file or archive\n"
    "                           (see \"damaged messages\" below)\n"
    "  --report FILE            write the import's report as JSON to FILE: the counts by reason\n"
    "                           and the first 100 cases with file, message number and byte\n"
    "                           offset (also when the import fails)\n"
    "  --since DATE, --until DATE\n"
    "                           read only the messages from --since (inclusive) to --until\n"
    "                           (exclusive), as if the inputs held no others: a reply to a\n"
    "                           message outside is a comment with no target, undated messages\n"
    "                           are left out. DATE: 2024-01-31 or 2024-01-31T09:00[:00], UTC\n"
    "                           unless followed by Z or an offset (+09:00). Mail dates come from\n"
    "                           Date: (else the separator line, as UTC), chat from timestamp,\n"
    "                           thread files from the post's date (Japan time), CSV from a date\n"
    "                           column (ISO 8601, UTC without an offset, or Unix seconds).\n"
    "                           A forum log has no dates and is read whole\n"
    "  --aliases FILE           count several identities as one member: UTF-8 lines\n"
    "                           \"IDENTITY = CANONICAL IDENTITY\" (identities as ids prints them;\n"
    "                           # starts a comment line; a chain a = b, b = c ends at c). Their\n"
    "                           messages and sizes add up; a reply between them is a comment on\n"
    "                           oneself. A malformed line or a cycle is an error naming its\n"
    "                           lines; an identity the input lacks is named on stderr\n"
    "\n"
    "several inputs: FILE... may name several files and folders. All their messages form one\n"
    "discussion, read in the order given: a reply in one file to a message in another finds\n"
    "it, and authors get their member IDs in order of first appearance, as if the files were\n"
    "one. A folder is read in the order of its names, its folders in their place in that order.\n"
    "Formats may be mixed; mail archives (mbox and pipermail alike), chat exports and CSV files\n"
    "name message IDs per format, and each thread file numbers its own posts. Compressed files\n"
    "(.gz, .bz2, .xz, .zst) and archives (.zip, .tar with or without those, .7z), also inside\n"
    "each other, are read as a stream, never unpacked to disk; their members count as inputs\n"
    "in the archive's order, named ARCHIVE: MEMBER in the report. The content decides, never\n"
    "the name. Files in folders and members of archives whose content is no discussion\n"
    "(pictures, attachments, side files such as channels.json) are passed over; the summary line\n"
    "on stderr names them. A forum log is read on its own (its article numbers are its own):\n"
    "with other inputs, in a folder or in an archive it is refused, as is a battle parameter\n"
    "file among other inputs. Mail archives in compressed files are read in stretches of about\n"
    "8 MiB; another member is held whole while it is read (at most 1 GiB). A damaged or cut\n"
    "off compressed file or archive ends the reading of that container there, keeping what was\n"
    "read before the damage and reporting it (with --strict the import fails instead).\n"
    "\n"
    "inputs (other than forum logs): every message becomes an article of its author; a message\n"
    "that answers another is a comment on it, one whose parent is not in the file a comment with\n"
    "no target. Authors get member IDs made from their identity (the same on every run; see\n"
    "ids) and their first handle in Shift-JIS (characters it lacks as \"？\", at most 16 bytes).\n"
    "Sizes are bytes of UTF-8 text.\n"
    "  mbox  mail archive, \"From \" separated (mboxo or mboxrd). Author: the From address;\n"
    "        handle: its display name; parent: In-Reply-To, else the last References entry;\n"
    "        size: the decoded plain-text parts.\n"
    "          From a@example.org Mon Jan  1 00:00:00 2024\n"
    "          From: =?UTF-8?B?5L2Q6Jek?= <a@example.org>\n"
    "          Message-ID: <2@example.org>\n"
    "          In-Reply-To: <1@example.org>\n"
    "  pipermail  Mailman 2 monthly text archive (YYYY-Month.txt), read as mbox; its addresses\n"
    "        are written \"user at example.org\" on the separator line and in From: and are\n"
    "        read as user@example.org, so a person is the same identity as in a plain mbox.\n"
    "          From ann at example.org  Mon Jan  1 00:00:00 2024\n"
    "          From: ann at example.org (Ann Lee)\n"
    "  chat  JSON export: {\"messages\": [{\"id\", \"content\", \"author\": {\"id\", \"name\",\n"
    "        \"nickname\"}, \"reference\": {\"messageId\"}}, ...]}; handle: nickname, else name.\n"
    "          {\"messages\":[{\"id\":\"2\",\"content\":\"hi\",\"author\":{\"id\":\"7\",\n"
    "           \"name\":\"kei\"},\"reference\":{\"messageId\":\"1\"}}]}\n"
    "  telegram  Telegram Desktop's result.json, of one chat or of a whole account (its\n"
    "        chats.list); each chat is a channel named by its name. Only messages of type\n"
    "        \"message\" count (service messages are reported as system messages). Author:\n"
    "        from_id (123 and \"user123\" alike); handle: from; parent: reply_to_message_id\n"
    "        in the same chat; size: the text, or the texts of its parts. A date without\n"
    "        date_unixtime is read as UTC.\n"
    "  slack  a workspace export, its folder or .zip: users.json, channels.json and a folder\n"
    "        per channel of YYYY-MM-DD.json days. Author: user (a bot: bot_id, else \"(bot)\");\n"
    "        handle: display_name, else real_name, else name from users.json; parent: the\n"
    "        message whose ts is the thread_ts; join, topic, pin and similar notices are\n"
    "        reported as system messages. Other files in the channels' folders are passed over.\n"
    "  dat   thread file, one post per line: name<>mail<>date ID:xxxx<>body<>title (Shift-JIS\n"
    "        or UTF-8). Author: the ID: token, else the trip (◆...), else the name; parent: the\n"
    "        first >>N of the body; posts are numbered from 1.\n"
    "          名無しさん<>sage<>2024/01/01(月) 00:00:00.00 ID:AbC123<> &gt;&gt;1 同意 <>\n"
    "  csv   UTF-8 CSV with a header row, separated by \",\", \";\" or TAB. The roles of the "
    "columns\n"
    "        come from their names (case and punctuation do not count; other columns are\n"
    "        ignored): id (message_id, post_id, 番号), author (user, user_id, OwnerUserId, "
    "投稿者),\n"
    "        handle (name, username, OwnerDisplayName, 名前), parent (reply_to, in_reply_to_id,\n"
    "        ParentId, 返信先), body (text, content, message, 本文) or size (length), date\n"
    "        (time, timestamp, CreationDate, created_at, 日時). Rows\n"
    "        without an author count as one identity, \"(no author)\".\n"
    "          id,author,handle,parent,body\n"
    "          2,u7,ケイ,1,\"yes, indeed\"\n"
    "  reddit  NDJSON dump (plain or .zst, also with a 2 GiB window), one object a line.\n"
    "        Submissions (id, author, title, selftext, created_utc, subreddit) are roots of\n"
    "        the size of their selftext (the title is not counted); comments (id, author,\n"
    "        body, parent_id t1_/t3_, created_utc, subreddit) answer their parent. [deleted]\n"
    "        and [removed] are one author, \"(deleted)\". Give comments and submissions\n"
    "        together; --subreddit keeps some communities.\n"
    "  stackexchange  a site's folder or .7z (or its XML files): Posts.xml questions\n"
    "        (PostTypeId 1) are roots, answers (2) answer ParentId, other post types are\n"
    "        passed over; Comments.xml rows answer their PostId. Author: users/OwnerUserId\n"
    "        (UserId), else the display name of the row, else \"(no author)\"; handle: the\n"
    "        DisplayName of Users.xml; size: Body or Text as HTML, unescaped.\n"
    "  --csv-columns id=COL,author=COL,handle=COL,parent=COL,body=COL,date=COL\n"
    "        gives the roles of columns whose names do not tell them (FILE is then read as CSV);\n"
    "        ROLE= with no column gives the role to no column. Given once, each role once, not\n"
    "        a column for both body and size, only with --input-format csv if any\n"
    "  whatsapp  the .txt of WhatsApp's \"Export chat\" (or the .zip it makes, media passed\n"
    "        over), Android or iOS: a message starts a line with \"DATE, TIME - NAME: \" or\n"
    "        \"[DATE, TIME] NAME: \"; a line that starts none continues the message before it.\n"
    "        Author and handle: the name (or phone number) as written; size: the text after\n"
    "        \"NAME: \" and its further lines, each line break one byte. A line without a name\n"
    "        (encryption notice, joins, leaves) is a system message, counted in the report.\n"
    "        Day and month: the first date with a field over 12 tells their order, else times\n"
    "        with AM/PM mean month first. Times are read as UTC. No message ids.\n"
    "          31/01/2024, 10:00 - Kei: hello\n"
    "          [1/31/24, 10:01:00 AM] Ann: <Media omitted>\n"
    "  line  LINE's talk history (.txt, Japanese or English interface): a header, date lines,\n"
    "        and HH:MM<TAB>NAME<TAB>TEXT, a text of several lines in double quotes (\"\" for a\n"
    "        quote inside); HH:MM<TAB>TEXT is a system message, counted in the report. Author\n"
    "        and handle: the name; size: the text as it reads. Times are read as UTC.\n"
    "          2024/01/31(水)\n"
    "          10:00<TAB>ケイ<TAB>[スタンプ]\n"
    "A message naming itself as its parent is a comment with no target; a message ID used twice\n"
    "keeps its first message as the one replies go to (in CSV files the later row is skipped).\n"
    "\n"
    "damaged messages: an import reads every message it can. A mail without a usable From:\n"
    "takes its sender from Sender:, else Reply-To:, else the envelope sender of its \"From \"\n"
    "line (case-folded); a name with a malformed encoded word keeps its raw text, one in an\n"
    "unknown charset is read as Latin-1. A message still lacking what its format needs (a\n"
    "sender, an id, a row's fields) is skipped; damage that leaves the rest unreadable (a JSON\n"
    "syntax error, an unclosed CSV quote) ends the reading there, keeping what was read. When\n"
    "anything was skipped, fallen back on or passed over, one line on stderr says so, e.g.\n"
    "  veldramor-cli: list.mbox: read 12,345 messages; skipped 3 (2 without a sender, 1 too\n"
    "  large); 5 senders taken from the separator line\n"
    "It also names the reply rule when one other than links was used: \"; replies: adjacent:5\".\n"
    "--strict instead fails at the first such message, as earlier versions did. A run that\n"
    "finds no message at all is refused: \"no messages found in FILE (read as FORMAT)\", exit 1.\n"
    "\n"
    "Output is UTF-8 (Shift-JIS text decoded as CP932); with --sjis every text is written as\n"
    "Shift-JIS bytes. Columns are separated by one TAB, lines end with LF, numbers use \".\".\n"
    "--format F chooses the tables' format: tsv (the default, as above), csv (comma-separated,\n"
    "quoted where needed, lines end with CR LF) or json (for scripts, below).\n"
    "\n"
    "json: one object, always UTF-8 (so not with --sjis), whose first members are\n"
    "\"schema_version\" (1) and \"command\". Keys are ASCII snake_case instead of the captions,\n"
    "numbers are JSON numbers with the digits of the table's cells, null stands where a table\n"
    "shows \"-\". A renamed or removed key, or a value of another type or meaning, raises\n"
    "schema_version; a key may be added without. The keys (docs/json-output.md has them all):\n"
    "  stats       members: id handle posts post_bytes root_posts root_post_bytes\n"
    "              comments_received comment_bytes_received comment_targets\n"
    "  warriors    warriors: id handle vitality armament destructive_power retaliation defence\n"
    "  targets     member: id handle; targets: id handle (null for an ID that is not a member)\n"
    "              coefficient_1 coefficient_2\n"
    "  ids         identities: identity id handle channels\n"
    "  battle      group_battle seed (null with --randoms) messages stopped_by (null, or\n"
    "              turn_limit, quiet_turns, randoms_exhausted) group_a group_b (null in a\n"
    "              free-for-all); each warrior: id handle energy won placing active_ms vitality\n"
    "              armament destructive_power retaliation defence\n"
    "  tournament  battles seed group_battle warriors groups (null in a free-for-all) ties\n"
    "              unended; a warrior: group id handle wins win_rate win_rate_low\n"
    "              win_rate_high mean_placing median_placing mean_energy_left\n"
    "              mean_turns_survived; a group: group wins win_rate win_rate_low\n"
    "              win_rate_high; ties and unended: count rate rate_low rate_high\n"
    "\n"
    "When stderr is a terminal, the analysis of a forum log shows its progress there (0 to 1000).\n"
    "\n"
    "An output that names the same file as an input or another output (compared by device\n"
    "and inode, so links and other spellings count) is refused before anything is read.\n"
    "\n"
    "exit codes: 0 success, 1 error (message on stderr), 2 usage error (also: an output that\n"
    "            is an input, a roster that cannot be, options that contradict each other),\n"
    "            3 (battle --randoms) the random numbers ran out,\n"
    "            4 (battle, tournament) a battle reached the bound on its turns (--max-turns)\n"
    "A failed write of the output (a full disk, /dev/full) says \"cannot write the output\" and\n"
    "why, exit code 1. When the reader of a pipe on stdout has gone, the command ends quietly:\n"
    "SIGPIPE ends it, or with SIGPIPE ignored it exits with code 141.\n"
    "\n";

// The general help; --help adds the usage texts of the commands that have their own.
std::string Help() {
    // The general help also goes to stderr when there are no arguments or the command is unknown,
    // each with a usage exit code. The help flags print FullHelp instead.
    return kHelpHead + veldramor::cli::CommandsHelp() + kHelpTail;
}

// Adds the battle, graph and tournament usage texts to the general help, with a newline between
// the graph and tournament texts. Run writes it to stdout and exits with success.
std::string FullHelp() {
    using namespace veldramor::cli;
    return Help() + BattleUsage() + GraphUsageText() + '\n' + TournamentUsage();
}

// Run is defined after CliMain, which calls it, so this declaration lets CliMain use it. Both are
// in this translation unit, so the anonymous namespace does not hide Run from CliMain.
int Run(std::vector<std::string> args);
int TakeReplyRule(std::vector<std::string>& args, std::optional<veldramor::ReplyRule>& rule);

// Takes every --channel NAME[,NAME...] out of the arguments (for every command).
int TakeChannels(std::vector<std::string>& args, std::vector<std::string>& channels) {
    using namespace veldramor::cli;
    // Takes every occurrence, not just the first, and adds each list to the end of channels.
    // "--channel a --channel b,c" gives a, b, c in that order.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--channel") {
            continue;
        }
        // A --channel at the end has no value, so the list is empty. The first pass of the loop
        // below then finds a comma position equal to at (0) and refuses it.
        const std::string list = i + 1 < args.size() ? args[i + 1] : std::string();
        // Splits on commas. The test uses <= so that the last name, which ends at the end of the
        // list rather than at a comma, is also taken. For "a,b": take "a" (comma 1), then at=2 and
        // "b" (end 3), then at=4 stops the loop.
        for (size_t at = 0; at <= list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            // Catches an empty name at the start, between two commas, or after a trailing comma.
            // For "a,": after "a", at=2 equals the size, the comma position is clamped to 2, and
            // the name is refused.
            if (comma == at) {
                std::cerr << "veldramor-cli: --channel takes NAME[,NAME...], no empty name\n";
                return kExitUsage;
            }
            channels.push_back(list.substr(at, comma - at));
            at = comma + 1;
        }
        // Removes the option and its value, which always exists here because a missing value was
        // refused above. The --i makes the next pass look at the word that moved into slot i. When
        // i is 0, --i wraps the unsigned index to its maximum and ++i brings it back to 0, which
        // is well defined.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    return kExitOk;
}

// Takes --max-expanded BYTES out of the arguments (once, for every command).
int TakeMaxExpanded(std::vector<std::string>& args) {
    using namespace veldramor::cli;
    // Tracks whether the option was already taken, so a second --max-expanded is refused even
    // though the first was already removed from args.
    bool given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--max-expanded") {
            continue;
        }
        uint64_t bytes = 0;
        // A second occurrence, a missing value, or a value that ParseWhole does not accept in the
        // range 1 to UINT64_MAX are all refused with the same message. Zero is outside that range.
        if (given || i + 1 >= args.size() || !ParseWhole(args[i + 1], 1, UINT64_MAX, bytes)) {
            std::cerr << "veldramor-cli: --max-expanded takes a number of bytes from 1 to "
                         "18446744073709551615, once\n";
            return kExitUsage;
        }
        given = true;
        // The limit takes effect at once, before the command is known and before the other options
        // are checked.
        SetMaxExpanded(bytes);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    return kExitOk;
}

// Takes --reply-rule RULE out of the arguments (once, for every command).
int TakeReplyRule(std::vector<std::string>& args, std::optional<veldramor::ReplyRule>& rule) {
    using namespace veldramor::cli;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--reply-rule") {
            continue;
        }
        // The duplicate check uses rule itself, so the caller must pass an empty optional. A value
        // already present counts as a first --reply-rule.
        if (rule) {
            std::cerr << "veldramor-cli: --reply-rule given twice\n";
            return kExitUsage;
        }
        // A missing value becomes nullopt and falls into the refusal below. ParseReplyRule's
        // result decides everything else.
        rule = i + 1 < args.size() ? veldramor::ParseReplyRule(args[i + 1]) : std::nullopt;
        if (!rule) {
            // The message lists the accepted choices. It quotes the rejected word only when there
            // was one, so a --reply-rule at the end just lists the choices.
            std::cerr << "veldramor-cli: --reply-rule takes " << veldramor::ReplyRuleChoices()
                      << (i + 1 < args.size() ? ", not \"" + args[i + 1] + "\"" : std::string())
                      << "\n";
            return kExitUsage;
        }
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    return kExitOk;
}

// --subreddit NAME[,NAME...]: the communities of a forum dump to read. Their names are compared
// without case, as the forum does: the reader gives them in lower case, and so are they taken.
int TakeSubreddits(std::vector<std::string>& args, std::optional<std::vector<std::string>>& names) {
    using namespace veldramor::cli;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--subreddit") {
            continue;
        }
        std::vector<std::string> list;
        // Refuses a second --subreddit, because names is already set by the first, and a
        // --subreddit at the end. Because ok is tested first in the loop condition, args[i + 1] is
        // never read when there is no such word.
        bool ok = !names && i + 1 < args.size();
        for (size_t at = 0; ok && at <= args[i + 1].size();) {
            const size_t comma = std::min(args[i + 1].find(',', at), args[i + 1].size());
            // Each name is cut at the next comma or at the end, as in TakeChannels. An empty
            // piece, including one after a trailing comma, clears ok and ends the loop.
            std::string name = args[i + 1].substr(at, comma - at);
            // Drops a leading "r/" or "R/" only when something follows it. "R/AskX" becomes
            // "askx", but "r/" on its own is kept as it is and accepted as a name.
            if (name.size() > 2 &&
                (name.compare(0, 2, "r/") == 0 || name.compare(0, 2, "R/") == 0)) {
                name.erase(0, 2);
            }
            // Lowercases byte by byte through unsigned char, so std::tolower never sees a negative
            // value. Under the default C locale only ASCII letters change, and the bytes of other
            // UTF-8 characters are left alone.
            for (char& c : name) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            ok = !name.empty();
            list.push_back(std::move(name));
            at = comma + 1;
        }
        if (!ok) {
            std::cerr << "veldramor-cli: --subreddit takes NAME[,NAME...] (no empty name), once\n";
            return kExitUsage;
        }
        // Setting names is what makes a later --subreddit fail the check above.
        names = std::move(list);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    return kExitOk;
}

} // namespace

namespace veldramor::cli {

// Runs the command with its output through a buffer that keeps the first write error, then
// flushes and closes standard output and says why when the output could not be written.
int CliMain(int argc, char** argv) {
    // Every write the command makes to std::cout goes through this buffer on file descriptor 1.
    // The buffer is a local, so cout must be pointed back at its previous buffer before each
    // return.
    FdOutBuf output(STDOUT_FILENO);
    std::streambuf* const previous = std::cout.rdbuf(&output);
    int rc = kExitOk;
    try {
        // The program name is skipped. Run receives the command word and its arguments.
        rc = Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const QuietEnd& end) {
        // This process has done its part; another writes the output.
        std::cout.rdbuf(previous);
        // A QuietEnd skips the flush and close below and returns its own code. No write error is
        // looked for on this path.
        return end.Code;
    }
    // Flushing first sends the bytes still held by the stream through the buffer. Only then does
    // Close report the first write error, as an errno value, or 0.
    std::cout.flush();
    const int error = output.Close();
    std::cout.rdbuf(previous);
    // A write that failed because the pipe's reader has gone gives the broken-pipe code with no
    // message. This code is only reached when SIGPIPE did not already end the process.
    if (error == EPIPE) {
        return kExitBrokenPipe; // the reader has gone: nothing to say
    }
    // Any other write error replaces the command's code, even a successful one, with the error
    // code. That way a run whose output was lost never looks successful.
    if (error != 0) {
        std::cerr << "veldramor-cli: cannot write the output: " << std::strerror(error) << "\n";
        rc = kExitError;
    }
    return rc;
}

} // namespace veldramor::cli

namespace {

// Each option is taken out of args before the command runs, so the command sees only its own
// words. Options may stand anywhere after the command word.
int Run(std::vector<std::string> args) {
    using namespace veldramor::cli;
    // A file size limit makes a write fail with EFBIG, so a save ends in its error message
    // instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // With no command at all, the general help goes to stderr with the usage exit code.
    if (args.empty()) {
        std::cerr << Help();
        return kExitUsage;
    }
    // What the build makes the bash completion from.
    if (args.size() == 1 && args.front() == "--completion-words") {
        std::cout << CompletionWords();
        return kExitOk;
    }
    // Copied before the erase, which would otherwise invalidate it. Everything after it is
    // searched for options.
    const std::string command = args.front();
    args.erase(args.begin());
    // The input options apply to every command; each may be given once.
    std::optional<std::string> columns;
    std::optional<veldramor::InputFormat> format;
    // The passes run in this order, each removing an option together with the word after it. A
    // word that follows an option taken in an earlier pass is consumed as that option's value,
    // whatever it looks like. In "--channel --strict", "--strict" becomes a channel name.
    if (const int rc = TakeMaxExpanded(args); rc != kExitOk) {
        return rc;
    }
    std::vector<std::string> channels;
    if (const int rc = TakeChannels(args, channels); rc != kExitOk) {
        return rc;
    }
    std::optional<std::string> report;
    bool strict = false;
    std::optional<veldramor::ReplyRule> replyRule;
    if (const int rc = TakeReplyRule(args, replyRule); rc != kExitOk) {
        return rc;
    }
    std::optional<std::vector<std::string>> subreddits;
    if (const int rc = TakeSubreddits(args, subreddits); rc != kExitOk) {
        return rc;
    }
    // A single pass takes --strict, --report, --csv-columns and --input-format. Each of them is
    // refused when given twice.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--strict" || args[i] == "--report") {
            const bool isStrict = args[i] == "--strict";
            if (isStrict ? strict : report.has_value()) {
                std::cerr << "veldramor-cli: " << args[i] << " given twice\n";
                return kExitUsage;
            }
            if (isStrict) {
                strict = true;
                // --strict has no value, so only one word is removed. --report removes two.
                args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                // An empty FILE is refused as well as a missing one.
                if (i + 1 >= args.size() || args[i + 1].empty()) {
                    std::cerr << "veldramor-cli: --report takes a FILE to write the import "
                                 "report to\n";
                    return kExitUsage;
                }
                report = args[i + 1];
                args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                           args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            }
            // Steps back over the removed words, as in TakeChannels, so the word now in slot i is
            // examined.
            --i;
            continue;
        }
        const bool isColumns = args[i] == "--csv-columns";
        if (!isColumns && args[i] != "--input-format") {
            continue;
        }
        if (isColumns ? columns.has_value() : format.has_value()) {
            std::cerr << "veldramor-cli: " << args[i] << " given twice\n";
            return kExitUsage;
        }
        if (isColumns) {
            if (i + 1 >= args.size()) {
                std::cerr << "veldramor-cli: --csv-columns takes id=COL,author=COL,...\n";
                return kExitUsage;
            }
            // CsvColumnsRefusal gives a non-empty reason when it refuses the specification. The
            // reason is printed as it is, with the usage code.
            if (const std::string why = CsvColumnsRefusal(args[i + 1]); !why.empty()) {
                std::cerr << "veldramor-cli: " << why << "\n";
                return kExitUsage;
            }
            columns = args[i + 1];
        } else {
            // A missing value or a name that InputFormatFromName does not know both end in the
            // same message listing the formats.
            format =
                i + 1 < args.size() ? veldramor::InputFormatFromName(args[i + 1]) : std::nullopt;
            if (!format) {
                std::cerr << "veldramor-cli: --input-format takes log, mbox, pipermail, chat, dat, "
                             "csv, whatsapp, line, telegram, slack, reddit or stackexchange\n";
                return kExitUsage;
            }
        }
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
    }
    // Checked after the loop because the two options may come in either order. --input-format csv
    // together with --csv-columns is allowed.
    if (columns && format && *format != veldramor::InputFormat::Csv) {
        std::cerr << "veldramor-cli: --csv-columns is for CSV files, not with --input-format "
                  << veldramor::InputFormatName(*format) << "\n";
        return kExitUsage;
    }
    veldramor::ImportOptions options;
    options.Strict = strict;
    options.ReplyRule = replyRule;
    // The --channel names go into the options before TakeSelectionOptions. That call takes its own
    // options out of args into the same object and writes its errors to stderr.
    options.Channels = channels;
    if (const int rc = TakeSelectionOptions(args, options, std::cerr); rc != kExitOk) {
        return rc;
    }
    if (subreddits) {
        // The subreddit names are appended after the channel names into the same Channels list.
        // "--channel general --subreddit Foo" gives general, foo.
        options.Channels.insert(options.Channels.end(), subreddits->begin(), subreddits->end());
    }
    if (columns) {
        options.CsvColumns = *columns;
        // Column roles are given for a CSV file.
        format = veldramor::InputFormat::Csv;
    }
    // The import settings are handed over before the command is looked up. So they are already set
    // even when the command turns out to be a help request or unknown.
    SetImportOptions(options);
    if (report) {
        SetReportFile(*report);
    }
    if (format) {
        SetInputFormatOverride(format);
        // Records which input option was given, naming --csv-columns when both it and
        // --input-format were used.
        SetInputOptionsGiven(columns ? "--csv-columns" : "--input-format");
    } else if (strict || report || replyRule || !channels.empty()) {
        // None applies to a battle parameter file, which is not imported.
        SetInputOptionsGiven(strict      ? "--strict"
                             : report    ? "--report"
                             : replyRule ? "--reply-rule"
                                         : "--channel");
    }
    // Checked only after every option above has been taken and validated, so a malformed option
    // fails even alongside --help. A remaining word -h or --help shows the help wherever it
    // stands, even where a command would have read it as a value.
    if (command == "--help" || command == "-h" || command == "help" ||
        std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        std::cout << FullHelp();
        return kExitOk;
    }
    // FindCommand gives nullptr for a name it does not know. The unknown name is then printed,
    // followed by the general help on stderr.
    const CommandEntry* const found = FindCommand(command);
    if (found == nullptr) {
        std::cerr << "veldramor-cli: unknown command " << command << "\n" << Help();
        return kExitUsage;
    }
    // The command's code becomes Run's result. CliMain may still replace it if writing the output
    // failed.
    return found->Run(args, std::cout, std::cerr);
}

} // namespace
