// The editor window on the forms layer: the form built from frmEditor's
// design, its events wired to frmEditor's handlers, and the model's display
// lists copied into the picture boxes whenever the model has drawn.
#pragma once

#include "editor/frmEditor.h"
#include "platform/Forms.h"

namespace vimblo {

class EditorForm : public EditorWindow {
  public:
    explicit EditorForm(SdlPump& pump);
    // Wires the window's events to `logic`, which must outlive the window's
    // event delivery.
    void Attach(frmEditor& logic);
    Form& Window() { return form_; }

    void Show() override;
    void SetCaption(const std::string& caption) override { form_.SetCaption(caption); }
    void SetRecentFiles(const std::vector<std::string>& paths) override;
    int ClientWidth() override { return form_.ClientWidth(); }
    int ClientHeight() override { return form_.ClientHeight(); }
    RenderTarget* PreviewTarget() override { return &form_.Picture("pic3D"); }
    void MoveControl(const std::string& name, const PixelRect& bounds) override;
    void SetProcessVisible(bool visible) override;
    void Refresh() override;
    void DoEvents() override { pump_.DoEvents(); }
    uint32_t LoadPicture(const std::string& path) override;
    uint32_t CreatePicture(const Image& image) override;
    void ReleasePicture(uint32_t picture) override { form_.ReleasePicture(picture); }
    void SetMenuItem(const std::string& name, const std::string& caption, bool enabled) override;
    void CloseMenus() override { form_.CloseMenus(); }

  private:
    SdlPump& pump_;
    Form form_;
    frmEditor* logic_ = nullptr;
};

}  // namespace vimblo
