// The jig's drag loop: one sample per input line.
#include "app_internal.h"

#include "zhost_sdk.h"

namespace zhost::detail {

namespace {

int& lastControls()
{
    static int controls = -1;
    return controls;
}

} // namespace

std::wstring dragPrompt(const std::wstring& jigPrompt)
{
    if (jigPrompt.find_first_not_of(L" \t\n") != std::wstring::npos)
        return jigPrompt;
    return L"Specify insertion point or Escape to cancel";
}

void noteJigInputControls(int controls)
{
    lastControls() = controls;
}

void resetJigRecords()
{
    lastControls() = -1;
}

} // namespace zhost::detail

using namespace zhost::detail;

struct AcEdJig::Sample
{
    enum Kind { Move, Accept, Enter, Escape } kind = Escape;
    AcGePoint3d point;
    bool has3d = false;
};

AcEdJig::AcEdJig() = default;
AcEdJig::~AcEdJig() = default;

AcEdJig::DragStatus AcEdJig::sampler()
{
    return kNormal;
}

Adesk::Boolean AcEdJig::update()
{
    return Adesk::kTrue;
}

AcDbEntity* AcEdJig::entity() const
{
    return nullptr;
}

AcEdJig::DragStatus AcEdJig::drag()
{
    struct SampleScope
    {
        const Sample*& slot;
        ~SampleScope() { slot = nullptr; }
    };
    while (true) {
        Sample sample;
        std::string echo;
        bool echoNow = true;
        const std::string* line = nullptr;
        {
            // A person drags the jig's entity (as its last update left it) with the cursor.
            zhost::InputRequest request;
            request.kind = zhost::PromptKind::Drag;
            // Without a prompt of the jig's own the person is still told what to do.
            request.prompt = dragPrompt(m_prompt);
            request.dragEntity = entity();
            beginPrompt(request);
            struct PromptEnd
            {
                ~PromptEnd() { endPrompt(); }
            } promptEnd;
            line = peekInput();
        }
        if (line) {
            const Answer a = parseAnswer(*line);
            switch (a.kind) {
            case AnswerKind::Move:
                sample.kind = Sample::Move;
                sample.point = a.p1;
                sample.has3d = a.p1Has3d;
                consumeInput();
                echoNow = false; // the cursor moving writes nothing
                break;
            case AnswerKind::Point:
                sample.kind = Sample::Accept;
                sample.point = a.p1;
                sample.has3d = a.p1Has3d;
                consumeInput();
                echo = a.text;
                break;
            case AnswerKind::Enter:
                sample.kind = Sample::Enter;
                consumeInput();
                echoNow = false; // written once it is known whether the jig takes it
                break;
            case AnswerKind::Escape:
                sample.kind = Sample::Escape;
                consumeInput();
                echo = kCancelEcho;
                break;
            default:
                // Not a drag answer: it stays in the input and the drag is cancelled.
                sample.kind = Sample::Escape;
                echo = kCancelEcho;
                break;
            }
        } else {
            sample.kind = Sample::Escape;
            echo = kCancelEcho;
        }
        if (echoNow)
            echoPrompt(m_prompt, echo);

        {
            m_sample = &sample;
            SampleScope scope{m_sample};
            if (sampler() != kNoChange)
                update();
        }

        switch (sample.kind) {
        case Sample::Move:
            continue;
        case Sample::Accept:
            return kNormal;
        case Sample::Escape:
            return kCancel;
        case Sample::Enter:
            if (m_controls & kNullResponseAccepted) {
                echoPrompt(m_prompt, std::string());
                return kNull;
            }
            // The host refuses the empty response and keeps dragging.
            echoPrompt(m_prompt, std::string());
            writeLine("Point or option keyword required.\n");
            continue;
        }
    }
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point)
{
    if (!m_sample)
        return kCancel;
    switch (m_sample->kind) {
    case Sample::Move:
    case Sample::Accept:
        point = m_sample->point;
        // Without kAccept3dCoordinates a typed Z is dropped onto the XY plane.
        if (!m_sample->has3d || !(m_controls & kAccept3dCoordinates))
            point.z = 0.0;
        return kNormal;
    case Sample::Enter:
        return kNull;
    case Sample::Escape:
        return kCancel;
    }
    return kCancel;
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint)
{
    (void)basePoint; // only draws the rubber band on the host
    return acquirePoint(point);
}

void AcEdJig::setUserInputControls(UserInputControls controls)
{
    m_controls = controls;
    noteJigInputControls(static_cast<int>(controls));
}

AcEdJig::UserInputControls AcEdJig::userInputControls() const
{
    return m_controls;
}

void AcEdJig::setDispPrompt(const ACHAR* prompt)
{
    m_prompt = prompt ? std::wstring(prompt) : std::wstring();
}

const ACHAR* AcEdJig::dispPrompt() const
{
    return m_prompt.c_str();
}

namespace zhost {

int lastJigInputControls()
{
    return lastControls();
}

} // namespace zhost
