// The two windows of the game program on the forms layer: the map selection
// window and the game window, each a form built from its design and wired to
// the handlers of game/.
#pragma once

#include <memory>
#include <string>

#include "game/frmGame.h"
#include "game/frmSelectMap.h"
#include "game/modGame.h"
#include "platform/Forms.h"
#include "platform/ProgramMain.h"

namespace vimblo {

class SelectMapForm : public SelectMapView {
  public:
    SelectMapForm(SdlPump& pump, const std::string& programFolder);
    frmSelectMap Logic;
    // Unloads the window; the logic stays.
    void Unload() { form_.reset(); }
    Form* Window() { return form_.get(); }

    std::string FolderPath() override;
    void SetFolderPath(const std::string& path) override;
    void SetFilePath(const std::string& path) override;
    std::string FilePath() override;
    std::string FileName() override;
    void SetStatus(const std::string& caption) override;

  private:
    std::unique_ptr<Form> form_;
};

class GameForm : public GameWindow {
  public:
    // `selection` is unloaded when the start-up is done.
    GameForm(SdlPump& pump, SdlMouse& mouse, SelectMapForm& selection);
    RenderTarget* Target() override { return &form_; }
    void Show() override;
    void UnloadSelectionWindow() override { selection_.Unload(); }
    void Minimise() override { form_.Minimise(); }
    Form& Window() { return form_; }

  private:
    Form form_;
    SdlMouse& mouse_;
    SelectMapForm& selection_;
};

}  // namespace vimblo
