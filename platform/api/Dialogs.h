// The modal things a program asks the user through: the common open and save
// file dialogs and the message box. The real ones are ImGui windows run in a
// nested frame loop; tests script the answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vimblo {

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // `filter` in the form "Description (*.ext)|*.ext|All Files (*.*)|*.*";
    // `fileName` is the initial file name (may be a full path). Returns the
    // chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> ShowOpen(const std::string& filter,
                                                const std::string& fileName) = 0;
    // `title` is the dialog's caption ("Compile Map"); "" is "Save As".
    virtual std::optional<std::string> ShowSave(const std::string& filter,
                                                const std::string& fileName,
                                                const std::string& title) = 0;
    // A message box with an OK button; returns when it is closed.
    virtual void MessageBox(const std::string& text) = 0;
    // A message box with a button for each answer; returns the index of the
    // one chosen. Enter chooses `defaultButton`; Escape and the close box
    // choose `cancelButton`.
    virtual int Ask(const std::string& text, const std::vector<std::string>& buttons,
                    int defaultButton, int cancelButton) = 0;
};

}  // namespace vimblo
