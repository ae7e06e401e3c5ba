/*
 * Turns what the engine reports into the main window's message boxes, yes/no questions, busy state
 * and status fields, all in the current language through catalogue keys. The engine reaches it
 * only through the single MainWindowDialog that WindowDialog returns. Tell words an Answer with
 * WordAnswer and shows it with ShowBox, Ask shows the question boxes, Busy sets the busy step, and
 * StatusChanged stores the machine status in g_state and rewords it. The manual-reset event from
 * StopEvent is shared by three parties: Busy clears it when a stoppable wait begins,
 * RequestStopWaiting sets it, and the engine's wait gets it through StopControl. WordStatus
 * derives the status card's fields from g_state.machine, and ShowMachineStatus then announces the
 * change.
 */
#include "ui/window_dialog.h"

#include "engine/status.h"
#include "host/handles.h"
#include "ui/message_loop.h"
#include "ui/text_catalogue.h"
#include "ui/window_controls.h"
#include "ui/window_state.h"

#include <algorithm>

namespace {

// Each answer kind has its own catalogue key; a value outside the listed kinds falls past the
// switch and is worded as a write failure.
const char* AnswerTextKey(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::Applied: return "ok";
        case AnswerKind::KeyUpdated: return "ok_update";
        case AnswerKind::KeyEmpty: return "empty";
        case AnswerKind::KeyMalformed: return "bad";
        case AnswerKind::KeyNotDeepSeek: return "not_ds";
        case AnswerKind::KeyDenied: return "denied";
        case AnswerKind::Stopped: return "stopped";
        case AnswerKind::NotWritten: return "not_written";
        case AnswerKind::WriteFailed: return "fail_w";
        case AnswerKind::ClaudeCodeRefused: return "fail_cc";
        case AnswerKind::ClaudeCodeBusy: return "fail_busy";
        case AnswerKind::ResetDone: return "rst_ok";
        case AnswerKind::ResetValuesLeft: return "rst_left";
        case AnswerKind::ResetRefused: return "rst_cc";
        case AnswerKind::ResetSettingsUnreadable: return "rst_unread";
        case AnswerKind::ResetRecordUnreadable: return "rst_rec";
        case AnswerKind::ResetBackupHolds: return "rst_bak";
    }
    return "fail_w";
}

// These four kinds are refusals of the key itself, for which Tell sends the focus back to the key
// field.
bool IsKeyRefusal(AnswerKind kind) {
    return kind == AnswerKind::KeyEmpty || kind == AnswerKind::KeyMalformed || kind == AnswerKind::KeyNotDeepSeek ||
           kind == AnswerKind::KeyDenied;
}

// This relies on the reset kinds being declared last in AnswerKind, from ResetDone on; any kind
// declared after them would also count as a reset answer.
bool IsResetAnswer(AnswerKind kind) { return kind >= AnswerKind::ResetDone; }

// Separates names with a comma and a space: {"a", "b"} gives "a, b", and an empty list gives an
// empty string.
WString Joined(const std::vector<WString>& names) {
    WString joined;
    for (const WString& name : names) joined += (joined.empty() ? L"" : L", ") + name;
    return joined;
}

// What the answer adds beyond its first words: files that were set aside
// or held, a stored key that stays, and what a failed Apply had changed.
WString NotesText(const Answer& answer) {
    // Every note starts with a blank line so it can follow the first words directly; the result is
    // empty when the answer carries nothing extra.
    WString text;
    for (const WString& backup : answer.desktopBackups) text += L"\n\n" + UiTextWith("n_desk_bak", backup);
    // Held files are worded differently after a reset than after Apply.
    const char* heldKey = IsResetAnswer(answer.kind) ? "n_held_rst" : "n_held";
    for (const WString& held : answer.heldFiles) text += L"\n\n" + UiTextWith(heldKey, held);
    if (!answer.settingsBackup.empty()) text += L"\n\n" + UiTextWith("n_cc_bak", answer.settingsBackup);
    if (!answer.recordBackup.empty()) text += L"\n\n" + UiTextWith("n_rec_bak", answer.recordBackup);
    if (answer.storedKeyLeft) text += L"\n\n" + WString(UiText("n_cc_key"));
    for (const WString& left : answer.storageLeft) text += L"\n\n" + UiTextWith("n_recycle", left);
    // An entry without names means only the key stays in that file; otherwise the names left
    // behind are listed.
    for (const LeftBehind& left : answer.leftBehind) {
        text += L"\n\n" + (left.names.empty() ? UiTextWith("n_left_key", left.file)
                                               : UiTextWith("n_left", left.file, Joined(left.names)));
    }
    if (answer.desktopWritten) text += L"\n\n" + WString(UiText("n_half"));
    // The closed note only ever follows the half-written note, on the same paragraph after a
    // space.
    if (answer.desktopWritten && answer.desktopClosed) text += L" " + WString(UiText("n_closed"));
    return text;
}

// Returns false for an empty list.
bool AnyFor(const std::vector<ManagedSource>& sources, ManagedClient client) {
    for (const ManagedSource& source : sources) {
        if (source.client == client) return true;
    }
    return false;
}

WString SourceSentence(const ManagedSource& source) {
    const bool desktop = source.client == ManagedClient::ClaudeDesktop;
    // An unreadable source can only say where it is; a readable Claude Code source also lists the
    // names it sets.
    if (!source.readable) return UiTextWith(desktop ? "mg_desk_bad" : "mg_code_bad", source.where);
    return desktop ? UiTextWith("mg_desk", source.where) : UiTextWith("mg_code", source.where, Joined(source.names));
}

// The status card's short line while a source decides; empty when none does.
WString ManagedStatusLine(const std::vector<ManagedSource>& sources) {
    // One Desktop source and one Code source give the combined line; no sources at all give an
    // empty string.
    const bool desktop = AnyFor(sources, ManagedClient::ClaudeDesktop);
    const bool code = AnyFor(sources, ManagedClient::ClaudeCode);
    if (desktop && code) return UiText("mg_line_b");
    if (desktop) return UiText("mg_line_d");
    if (code) return UiText("mg_line_c");
    return {};
}

// What Apply's answer adds about them: who will not use what was written,
// and why, naming where.
WString ManagedSourcesText(const std::vector<ManagedSource>& sources) {
    // Each sentence ends with a blank line so the closing question stands apart; an empty list
    // yields empty text without the question.
    WString text;
    for (const ManagedSource& source : sources) text += SourceSentence(source) + L"\n\n";
    return sources.empty() ? text : text + UiText("mg_ask");
}

const wchar_t* ClientName(ProofClient client) {
    // Any client other than ClaudeCode is named Claude Desktop.
    return client == ProofClient::ClaudeCode ? L"Claude Code" : L"Claude Desktop";
}

const wchar_t* ClientHeader(ProofClient client) {
    // The header each client sends its key in, named when that header was refused.
    return client == ProofClient::ClaudeCode ? L"Authorization: Bearer" : L"x-api-key";
}

// Tenths of a second, with the language's decimal mark.
WString SecondsText(unsigned long ms) {
    // Rounds to the nearest tenth: 1249 ms gives 12 tenths, "1" mark "2"; 1250 ms gives 13 tenths,
    // "1" mark "3".
    const unsigned long tenths = (ms + 50) / 100;
    return DecimalText(tenths / 10) + UiText("pf_dec") + DecimalText(tenths % 10);
}

WString ProofOutcome(const ProofResult& result) {
    // Only the server-error and refused lines use the status number.
    const WString status = DecimalText(static_cast<unsigned long>(result.status));
    switch (result.cause) {
        case ProofCause::Answered: return UiTextWith("pf_ok", SecondsText(result.elapsedMs));
        case ProofCause::NoBalance: return UiText("pf_bal");
        case ProofCause::ModelNotEnabled: return UiText("pf_model");
        case ProofCause::BetaRefused: return UiText("pf_beta");
        case ProofCause::HeaderRefused: return UiTextWith("pf_hdr", ClientHeader(result.client));
        case ProofCause::RateLimited: return UiText("pf_rate");
        case ProofCause::Overloaded: return UiText("pf_busy");
        case ProofCause::ServerError: return UiTextWith("pf_5xx", status);
        case ProofCause::Refused: return UiTextWith("pf_ref", status);
        case ProofCause::Redirected: return UiText("pf_redir");
        case ProofCause::NameNotFound: return UiText("pf_dns");
        case ProofCause::ConnectionRefused: return UiText("pf_conn");
        case ProofCause::TimedOut: return UiText("pf_time");
        case ProofCause::CertificateUntrusted: return UiText("pf_ca");
        case ProofCause::CertificateNameMismatch: return UiText("pf_cn");
        case ProofCause::ProxyNeedsSignIn: return UiText("pf_407");
        case ProofCause::ProxyUnsupported: return UiText("pf_socks");
        case ProofCause::NoProperAnswer: return UiText("pf_noend");
        // NoAnswer breaks out and shares the fallback with any unlisted cause.
        case ProofCause::NoAnswer: break;
    }
    return UiText("pf_none");
}

// The one thing to do about what stood in the way of one message.
WString ProofAdvice(const ProofResult& result) {
    switch (result.cause) {
        // A message that got through needs no advice; ProofText skips the empty string.
        case ProofCause::Answered: return {};
        case ProofCause::NoBalance: return UiText("pa_bal");
        case ProofCause::ModelNotEnabled: return UiTextWith("pa_model", Utf8ToWide(result.model));
        case ProofCause::BetaRefused: return UiText("pa_beta");
        case ProofCause::HeaderRefused:
            return UiTextWith("pa_hdr", ClientName(result.client), ClientHeader(result.client));
        case ProofCause::RateLimited:
            // With a wait count, say 30, the advice names 30 seconds; zero or less falls back to
            // the wording without a count.
            return result.retryAfterSeconds > 0 ? UiTextWith("pa_rate", DecimalText(result.retryAfterSeconds))
                                                : WString(UiText("pa_rate_n"));
        case ProofCause::Overloaded:
        // Overloaded and server errors share one sentence, so ProofText shows it only once.
        case ProofCause::ServerError: return UiText("pa_busy");
        case ProofCause::Refused: return UiText("pa_ref");
        case ProofCause::Redirected: return UiText("pa_redir");
        case ProofCause::NameNotFound: return UiText("pa_dns");
        case ProofCause::ConnectionRefused: return UiText("pa_conn");
        case ProofCause::TimedOut: return UiText("pa_time");
        case ProofCause::CertificateUntrusted: return UiText("pa_ca");
        case ProofCause::CertificateNameMismatch: return UiText("pa_cn");
        case ProofCause::ProxyNeedsSignIn: return UiTextWith("pa_407", result.proxy);
        case ProofCause::ProxyUnsupported: return UiText("pa_socks");
        case ProofCause::NoProperAnswer: return UiText("pa_noend");
        case ProofCause::NoAnswer: break;
    }
    return UiText("pa_none");
}

// Null means there is no proxy offer to report, and ProofText then adds nothing for it.
const char* ProxyOfferKey(ProxyOffer offer) {
    switch (offer) {
        case ProxyOffer::SignInNeeded: return "pa_407";
        case ProxyOffer::Declined: return "px_no";
        case ProxyOffer::Written: return "px_set";
        case ProxyOffer::NotWritten: return "px_fail";
        case ProxyOffer::None: break;
    }
    return nullptr;
}

// A line for each client and model, then, where any failed, what to do:
// each piece of advice once.
WString ProofText(const Answer& answer) {
    // Without test results there is no proof section at all.
    if (answer.proof.empty()) return {};
    const bool proved = AllAnswered(answer.proof);
    WString text = UiText(proved ? "pf_ok_head" : "pf_bad_head");
    for (const ProofResult& result : answer.proof) {
        text += L"\n" + WString(ClientName(result.client)) + L" · " + Utf8ToWide(result.model) + L": " +
                ProofOutcome(result);
    }
    if (answer.keyUnchecked) text += L"\n\n" + WString(UiText("pf_unchecked"));
    std::vector<WString> advice;
    // The proxy offer is the first entry in the advice list, so an identical sign-in sentence from
    // a result, when the proxy names match, is not repeated.
    if (const char* offer = ProxyOfferKey(answer.proxyOffer)) {
        advice.push_back(UiTextWith(offer, answer.offeredProxy));
        text += L"\n\n" + advice.back();
    }
    for (const ProofResult& result : answer.proof) {
        const WString sentence = ProofAdvice(result);
        // Duplicates are found by exact text; the first occurrence keeps its place in result
        // order.
        if (!sentence.empty() && std::find(advice.begin(), advice.end(), sentence) == advice.end()) {
            advice.push_back(sentence);
            text += L"\n\n" + sentence;
        }
    }
    return text;
}

// What a box says: its text, its caption and its icon.
struct AnswerWords {
    WString text;
    WString caption;
    // Information unless the wording code raises it to a warning.
    UINT icon = MB_ICONINFORMATION;
};

// Success; or, when something must be read, the success with a warning that
// says what: a managed setting that decides instead names who will not use
// what was written and why; a test message that did not get through comes
// first, with what stands in its way.
// Claude Desktop, closed to be written, is started again once the answer
// is read: the words say so, rather than ask the user to reopen it.
const char* AppliedTextKey(const Answer& answer) {
    // When Claude Desktop was closed, the wording says it will be started again rather than asking
    // the user to reopen it.
    if (answer.kind == AnswerKind::KeyUpdated) return answer.desktopClosed ? "ok_update_r" : "ok_update";
    return answer.desktopClosed ? "ok_r" : "ok";
}

AnswerWords AppliedWords(const Answer& answer) {
    // The notes are worded first because whether there are any decides the caption.
    const WString notes = NotesText(answer);
    WString done = UiText(AppliedTextKey(answer));
    if (!answer.editorsMoved.empty()) done += L"\n\n" + UiTextWith("moved", Joined(answer.editorsMoved));
    AnswerWords words{done + notes, UiText("ok_t"), MB_ICONINFORMATION};
    // Deciding managed sources take precedence: they bring the warning caption. Notes alone bring
    // the note caption, also with a warning icon.
    if (!answer.deciding.empty()) {
        words.text += L"\n\n" + ManagedSourcesText(answer.deciding);
        words.caption = UiText("warn_t");
        words.icon = MB_ICONWARNING;
    } else if (!notes.empty()) {
        words.caption = UiText("note_t");
        words.icon = MB_ICONWARNING;
    }
    const WString proof = ProofText(answer);
    // Failed test messages move to the front and take the caption; proof that got through is
    // appended at the end.
    if (!AllAnswered(answer.proof)) {
        words.text = proof + L"\n\n" + words.text;
        words.caption = UiText("pf_t");
        words.icon = MB_ICONWARNING;
    } else if (!proof.empty()) {
        words.text += L"\n\n" + proof;
    }
    return words;
}

// An answer in the current language.
AnswerWords WordAnswer(const Answer& answer) {
    // Applied and KeyUpdated share one path; every failure, including the reset failures, falls to
    // default with the error icon and the file as its argument.
    switch (answer.kind) {
        case AnswerKind::Applied:
        case AnswerKind::KeyUpdated: return AppliedWords(answer);
        case AnswerKind::ResetDone: return {UiText("rst_ok") + NotesText(answer), UiText("rst_d"), MB_ICONINFORMATION};
        case AnswerKind::Stopped: return {UiText("stopped"), UiText("stop_t"), MB_ICONINFORMATION};
        case AnswerKind::NotWritten: return {UiText("not_written"), UiText("nw_t"), MB_ICONINFORMATION};
        default:
            return {UiTextWith(AnswerTextKey(answer.kind), answer.file) + NotesText(answer), UiText("fail"),
                    MB_ICONERROR};
    }
}

// The question before an Apply writes; nothing for any other question.
const char* BeforeWritingKey(Question question) {
    // Removal and proxy questions return null here; Ask handles them separately.
    switch (question) {
        case Question::CloseClaudeDesktop: return "q_close";
        case Question::MoveEditorData: return "q_move";
        case Question::CloseAndMove: return "q_both";
        case Question::RemoveConfiguration:
        case Question::SetClaudeCodeProxy: break;
    }
    return nullptr;
}

// Set while the user may stop the wait; the engine's wait ends on it.
HANDLE StopEvent() {
    // Manual-reset and initially clear, created on the first call and held by the static handle
    // afterwards; once set, it stays set until Busy resets it.
    static KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return event.Get();
}

// While the wait may be stopped, the window takes its input as ever: only
// the control that stops it is enabled.
void DeliverWhileWaiting(const MSG& message) { ProcessMessage(message); }

// The fields are stored and reworded before the change is shown, so the controls read the new
// values.
void ShowMachineStatus(const MachineStatus& status) {
    g_state.machine = status;
    WordStatus();
    ShowStateChange(StatusChanged);
}

class MainWindowDialog final : public UserDialog {
public:
    void Tell(const Answer& answer) override {
        const AnswerWords words = WordAnswer(answer);
        // The answer ends the busy state before its box opens: when the box
        // closes, the focus goes straight back to a control that takes it.
        SetBusyStep(BusyStep::None);
        // A refused key puts the focus in the key field with its text selected before the box
        // opens.
        if (IsKeyRefusal(answer.kind)) FocusKeyField();
        ShowBox(words.text, words.caption, MB_OK | words.icon);
    }

    bool Ask(Question question, const WString& subject) override {
        // Every question defaults to No, so Enter alone declines. A question that is neither the
        // proxy nor a pre-write question is taken as the reset confirmation.
        if (question == Question::SetClaudeCodeProxy) {
            return ShowBox(UiTextWith("px_ask", subject), UiText("px_t"), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) ==
                   IDYES;
        }
        if (const char* key = BeforeWritingKey(question)) {
            return ShowBox(UiTextWith(key, subject), UiText("q_t"), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES;
        }
        if (ShowBox(UiText("rst_a"), UiText("rst_t"), MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES) return false;
        // Only a confirmed reset hides the key and clears the field; declining leaves both as they
        // were.
        g_state.showKey = false;
        ShowStateChange(KeyFieldCleared);
        return true;
    }

    void Busy(BusyStep step) override {
        // The event is cleared before a stoppable step starts, so a stop requested during an
        // earlier wait does not end this one at once.
        if (MayStopWaiting(step)) ResetEvent(StopEvent());
        SetBusyStep(step);
    }

    void StatusChanged(const MachineStatus& status) override { ShowMachineStatus(status); }

    // The engine gets the event to wait on and the dispatcher to run for each message while it
    // waits.
    WaitStop StopControl() override { return {StopEvent(), DeliverWhileWaiting}; }
};

}  // namespace

// One dialog, created on the first call and shared by every caller.
UserDialog& WindowDialog() {
    static MainWindowDialog dialog;
    return dialog;
}

int ShowBox(const WString& text, const WString& caption, UINT style) {
    DropQueuedInput();
    // Without a main window the box has no owner, and the focus is not restored afterwards.
    const int answer = MessageBoxW(g_state.mainHwnd, text.c_str(), caption.c_str(), style);
    if (g_state.mainHwnd) RestoreFocus();
    return answer;
}

void RequestStopWaiting() {
    // Outside a stoppable step, the request is ignored.
    if (MayStopWaiting(g_state.busy)) SetEvent(StopEvent());
}

void RefreshStatus() { ShowMachineStatus(ReadMachineStatus()); }

void WordStatus() {
    const WString& key = g_state.machine.savedKey;
    // Configured needs both a saved key and a complete setup: a key with an incomplete setup reads
    // "half", and no key reads "idle" whatever complete holds.
    g_state.configured = !key.empty() && g_state.machine.complete;
    g_state.statusText = UiText(g_state.configured ? "signed" : key.empty() ? "idle" : "half");
    // The key line stays empty when no key is saved.
    g_state.keyLine = key.empty() ? WString() : KeyLinePrefix + key;
    g_state.managedLine = ManagedStatusLine(g_state.machine.deciding);
}

