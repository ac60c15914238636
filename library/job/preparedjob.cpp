// The steps around every PGP run.
#include "job/preparedjob.h"

#include "job/hostpath.h"
#include "job/report.h"
#include "job/samefile.h"

#include <vector>

namespace pgpkw {

PreparedJob::PreparedJob(const JobSite& site, HWND owner) : m_site(site), m_owner(owner)
{
}

bool PreparedJob::Prepare(const HostFiles& files, std::initializer_list<CheckedText> texts, TextRule tempRule)
{
    std::vector<CheckedText> checked;
    if (files.input != nullptr)
        checked.push_back({"Input file name", files.input, TextRule::Path});
    if (files.output != nullptr)
        checked.push_back({"Output file name", files.output, TextRule::Path});
    checked.insert(checked.end(), texts.begin(), texts.end());
    checked.push_back(PgpPathText(m_site.pgpPath));
    checked.push_back(TempDirectoryText(m_site.tempDirectory, tempRule));
    // Every text is checked before a path is made whole, so a refused text leaves m_input and
    // m_output as they were.
    if (!AcceptTexts(checked, m_owner))
        return false;
    if (files.input != nullptr && !WholeHostPath(files.input, m_input, m_owner))
        return false;
    if (files.output != nullptr && !WholeHostPath(files.output, m_output, m_owner))
        return false;
    // Only an operation with both files can clash. With an input and a null output this yields
    // true without comparing; with both, a true from RefuseOutputOnInput means refused, so it is
    // negated.
    return files.input == nullptr || files.output == nullptr ||
           !RefuseOutputOnInput(m_input.c_str(), m_output.c_str(), m_owner);
}

const char* PreparedJob::Capture()
{
    // The first call creates the file and later calls reuse it, so Report after Run shows what
    // that run wrote. It is given the site's window, not m_owner.
    if (!m_capture)
        m_capture.emplace(m_site.tempDirectory, m_site.owner);
    return m_capture->Path();
}

JobOutcome PreparedJob::Run(const JobRequest& request)
{
    return RunJob(m_site, request, Capture());
}

void PreparedJob::Report(const char* message)
{
    ShowReport(message, Capture(), m_owner, m_site.module);
}

}  // namespace pgpkw
