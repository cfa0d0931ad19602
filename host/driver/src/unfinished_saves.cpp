// What the open of a drawing says and does about saves of it that did not finish.
#include "zhost_files.h"

#include "earlier_copies.h"
#include "file_steps.h"

#include <ctime>

#include <algorithm>

namespace zhost {

namespace {

// 12,345,678
std::string withThousands(long long value)
{
    // Inserts a comma every three digits from the right: 12345678 has 8 digits, so one goes in at
    // 5 and then at 2, giving 12,345,678; three digits or fewer stay unchanged.
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string dateOf(long long seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local = {};
    char text[32] = {};
    // Falls back to a phrase when the seconds cannot be turned into local time or the formatted
    // text does not fit the buffer.
    if (!::localtime_r(&time, &local)
        || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return "an unknown date";
    return text;
}

} // namespace

UnfinishedSaves settleUnfinishedSaves(const std::string& given)
{
    UnfinishedSaves result;
    std::string target;
    // When the link target of the given path cannot be resolved, nothing is reviewed or removed
    // and the result is empty.
    if (!filesteps::linkTarget(given, target))
        return result;
    const std::string name = absolutePath(given);
    earlier::Review review = earlier::review(target);
    // Dangling entries and leftovers are removed before anything is reported, so the leftover
    // messages speak of files already gone.
    earlier::removeDangling(review.dangling);
    earlier::removeAll(review.leftovers);
    for (const earlier::Found& leftover : review.leftovers)
        result.said.push_back("A save of " + name + " did not finish before it changed the file: "
                              + leftover.path + ", which it left, was removed.");
    // Three outcomes: not torn, the unfinished copies are removed; torn with the earlier text
    // read, the first unfinished copy is named and its text kept; torn and unreadable, the file is
    // only flagged and reported.
    if (!review.torn) {
        earlier::removeAll(review.unfinished);
    } else if (review.earlierRead) {
        result.tornCopy = review.unfinished.front().path;
        result.earlierText = std::move(review.earlier);
        result.said.push_back(
            name + " is torn: a save of it did not finish. Its earlier text is read from "
            + result.tornCopy + " instead; neither file changes until you save.");
    } else {
        result.unreadable = true;
        result.said.push_back(name
                              + " is torn: a save of it did not finish, and its earlier text in "
                              + review.unfinished.front().path + " cannot be read.");
    }
    // Stale copies are reported with their date and size and are not removed here.
    for (const earlier::Found& copy : review.stale)
        result.said.push_back(copy.path + " holds an earlier text of " + name + " from "
                              + dateOf(copy.modified) + " (" + withThousands(copy.size)
                              + " bytes), left by a save that did not finish; the file has changed "
                                "since, so the copy is yours to keep or delete.");
    return result;
}

// Lists the copies without removing any, temporary ones left out, sorted by path.
std::vector<std::string> earlierCopiesOf(const std::string& given)
{
    std::string target;
    if (!filesteps::linkTarget(given, target))
        return {};
    const earlier::Review review = earlier::review(target);
    std::vector<std::string> copies;
    for (const auto* found : {&review.unfinished, &review.stale, &review.leftovers})
        for (const earlier::Found& copy : *found)
            if (!copy.temporary)
                copies.push_back(copy.path);
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::string earlierCopyFolder()
{
    return earlier::dataFolder();
}

} // namespace zhost
