#pragma once
// How an action reaches the user. The engine says what happened and what it
// asks; the window puts it into words and boxes, a test into a table.
#include "engine/message_proof.h"
#include "host/managed_settings.h"
#include "host/responsive_wait.h"
#include "host/text_files.h"

#include <utility>
#include <vector>

// What an action is doing, from its start until its answer is told.
// Proving: the writes are done and the test messages still on their way.
enum class BusyStep { None, CheckingKey, Writing, Proving, Removing };

// While only the gateway's answer is awaited, the user may stop the wait;
// once writing has begun, nothing stops it halfway.
inline bool MayStopWaiting(BusyStep step) { return step == BusyStep::CheckingKey; }

// SignInNeeded: the Windows proxy asks for a sign-in, so none was offered.
enum class ProxyOffer { None, SignInNeeded, Declined, Written, NotWritten };

enum class AnswerKind {
    // Apply
    Applied,
    KeyUpdated,
    KeyEmpty,
    KeyMalformed,
    KeyNotDeepSeek,
    KeyDenied,
    // The user stopped the wait for the gateway: nothing was written.
    Stopped,
    // The user would not have Claude Desktop closed, or the editors' data
    // moved: nothing was written.
    NotWritten,
    WriteFailed,
    // Claude Code's settings hold names that repeat or differ only in case.
    ClaudeCodeRefused,
    // Another program kept changing Claude Code's settings meanwhile; file
    // names them.
    ClaudeCodeBusy,
    // Reset: these come last.
    ResetDone,
    ResetValuesLeft,
    ResetRefused,
    ResetSettingsUnreadable,
    ResetRecordUnreadable,
    // A backup of the settings still holds a value of ours.
    ResetBackupHolds,
};

// A file that still holds values of ours after a Reset: the names of those
// values, or none where the file holds the key itself.
struct LeftBehind {
    WString file;
    std::vector<WString> names;
};

// One answer, with what it names besides its kind.
struct Answer {
    Answer() = default;
    explicit Answer(AnswerKind kind, WString file = {}) : kind(kind), file(std::move(file)) {}

    AnswerKind kind = AnswerKind::WriteFailed;
    // The file the answer is about: the unreadable settings or record, or
    // the backup that still holds a value of ours.
    WString file;
    // Claude Desktop files that could not be read and were kept aside.
    std::vector<WString> desktopBackups;
    // Claude Code's unreadable settings and record, kept aside.
    WString settingsBackup;
    WString recordBackup;
    // Claude Code's state file still holds a stored key.
    bool storedKeyLeft = false;
    // Editors' extension storage that the Recycle Bin could not take, left
    // where it was.
    std::vector<WString> storageLeft;
    // What a Reset could not take away, file by file.
    std::vector<LeftBehind> leftBehind;
    // Library indexes that another program held open: nothing was written
    // or removed in their folders.
    std::vector<WString> heldFiles;
    // An Apply that failed had already written Claude Desktop's files, and
    // had closed Claude Desktop to write them.
    bool desktopWritten = false;
    bool desktopClosed = false;
    // The editors whose Claude Code data went to the Recycle Bin.
    std::vector<WString> editorsMoved;
    // Settings of higher rank that decide instead of what was written.
    std::vector<ManagedSource> deciding;
    // The key check got no answer; the Apply went on.
    bool keyUnchecked = false;
    // What each client's test message met, once the writes began.
    std::vector<ProofResult> proof;
    // Claude Code got through only by the Windows proxy: the HTTPS_PROXY
    // offered for it, and what became of the offer; or the Windows proxy
    // that asked for a sign-in instead.
    WString offeredProxy;
    ProxyOffer proxyOffer = ProxyOffer::None;
};

// RemoveConfiguration: Reset's question. SetClaudeCodeProxy: whether Claude
// Code takes the Windows proxy that the question names. Before an Apply
// writes: whether Claude Desktop, which is running, may be closed (and is
// started again), whether the editors' Claude Code data that the subject
// names may go to the Recycle Bin, or both.
enum class Question { RemoveConfiguration, SetClaudeCodeProxy, CloseClaudeDesktop, MoveEditorData, CloseAndMove };

// What the machine holds, read from disk.
struct MachineStatus {
    // The key the configuration holds; empty when not configured.
    WString savedKey;
    // False while an Apply left it half done: Claude Desktop's files hold
    // the key, but no Apply wrote its last file.
    bool complete = false;
    std::vector<ManagedSource> deciding;
};

class UserDialog {
public:
    virtual void Tell(const Answer& answer) = 0;
    // subject: what the question names, such as the proxy it would set.
    virtual bool Ask(Question question, const WString& subject) = 0;
    virtual void Busy(BusyStep step) = 0;
    virtual void StatusChanged(const MachineStatus& status) = 0;
    // How the wait for the gateway hears that the user stopped it.
    virtual WaitStop StopControl() = 0;

protected:
    ~UserDialog() = default;
};
