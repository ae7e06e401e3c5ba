#pragma once
// The child controls that make every function reachable by keyboard and
// known to screen readers: the key field with its label, Show key, the four
// buttons, and the status card's text.
#include "ui/window_state.h"

#include <windows.h>

inline constexpr int KeyEditId = 1001;
inline constexpr int ManagedLabelId = 1002;
// Apply is the dialog's default button, so Enter runs it.
inline constexpr int ApplyButtonId = IDOK;
inline constexpr int ResetButtonId = 1003;
inline constexpr int OpenButtonId = 1004;
inline constexpr int LanguageButtonId = 1005;
inline constexpr int ShowKeyBoxId = 1006;
inline constexpr int KeyLabelId = 1007;
inline constexpr int StatusTextId = 1008;

// The key field, with the window: the one control the first paint needs.
void CreateKeyField(HWND window);
// The others, once the window has been painted: each takes a trip to the
// window system that the first paint need not wait for. They come in Tab
// order, each in its place, named in the current language.
void CreateControls(HWND window);
// What the controls hold beyond the window's life: the status text's mark
// as a live region. Before the window goes.
void ForgetControls();
// Every control in its place and with its font, for the state's DPI.
void PlaceControls();
// Window texts, which screen readers read as names, in the current language.
void NameControls();
// The status text control's text from the status fields, or from the busy
// step while an action runs; a change is announced to screen readers.
// Announced: a change is spoken wherever the focus is, as the live region
// the status is; Quiet: it is not, as after a language switch, which
// changes the words and not what they say.
enum class StatusSpeech { Announced, Quiet };
void UpdateStatusText(StatusSpeech speech = StatusSpeech::Announced);
// The managed line from the state: shown with its text, or hidden.
void ShowManagedLine();
// The key found on disk into an empty key field, selected.
void FillKeyField();
// The key field emptied and masked, Show key unticked.
void ClearKeyField();
// The controls for the busy step: while a wait may be stopped, Apply stops
// it and has the focus; while writing, the status text has it and nothing
// takes input; after, all take input and the focus goes back.
void ShowBusyStep();
// The focus to the key field, its text selected, as after a refused key.
void FocusKeyField();

// The area (HitId) a button or the check box stands for; None for others.
int HitIdOfControl(int controlId);

// Gives the focus to the busy step's holder, or back to the control that
// the user last gave it, or to the key field.
void RestoreFocus();
