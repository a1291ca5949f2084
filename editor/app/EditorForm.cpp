/*
 * Joins the editor's window to its logic in both directions. Attach turns the form's events into
 * calls on the logic, and the other methods let the logic change controls, menus and pictures.
 * Refresh takes the logic's display lists and position label into the controls before it refreshes
 * the form. Controls are found by name, so the names used here must match those in
 * frmEditor::Layout(). Attach has to run before events are delivered, as the handlers are set
 * there.
 */
#include "editor/app/EditorForm.h"

#include <functional>
#include <string>

#include "platform/ImageFiles.h"

namespace vimblo {

namespace {

// Builds the name of one member of a control array: "pic2D" and 1 give "pic2D(1)".
std::string Element(const char* array, int index) {
    return std::string(array) + "(" + std::to_string(index) + ")";
}

}  // namespace

EditorForm::EditorForm(SdlPump& pump) : pump_(pump), form_(pump, frmEditor::Layout()) {}

void EditorForm::Attach(frmEditor& logic) {
    logic_ = &logic;
    frmEditor* f = &logic;
    f->SetOutlineColour(form_.TitleBarTextColour);

    form_.Resize = [f](int w, int h) { f->Form_Resize(w, h); };
    form_.Paint = [f] { f->Form_Paint(); };
    form_.Closing = [f] { f->Form_QueryUnload(); };

    // Every menu item and button runs its command from the table.
    for (const EditorCommand& c : frmEditor::Commands()) {
        if (!c.Handler)
            continue;
        // Keeps a reference to the table's entry, not a copy, so the table has to live as long as
        // the handlers.
        std::function<void()> click = [f, &c] { f->Run(c); };
        // A command with an empty Menu text belongs to a button, any other to a menu item.
        if (*c.Menu) {
            form_.Menu(c.Name).Click = click;
        } else {
            form_.Button(c.Name).Click = click;
        }
    }
    form_.KeyDown = [f](uint8_t keyCode, int shift, const std::string& under) {
        // Stays -1 when `under` names none of the three views, so the handler can tell that no
        // view is meant.
        int view = -1;
        for (int v = 0; v < 3; ++v) {
            if (under == Element("pic2D", v))
                view = v;
        }
        f->Form_KeyDown(keyCode, shift, view);
    };

    for (int v = 0; v < 3; ++v) {
        PictureBox& box = form_.Picture(Element("pic2D", v));
        // The view number is captured by value, because the loop variable is gone when the event
        // comes.
        box.MouseDown = [f, v](int button, int, float x, float y) {
            f->pic2D_MouseDown(v, button, x, y);
        };
        box.MouseMove = [f, v](int buttons, int, float x, float y) {
            f->pic2D_MouseMove(v, buttons, x, y);
        };
        box.MouseUp = [f, v](int button, int, float, float) { f->pic2D_MouseUp(v, button); };
        box.MouseWheel = [f, v](int notches, int, float x, float y) {
            f->pic2D_MouseWheel(v, notches, x, y);
        };
    }

    // A click gives pic3D the keyboard focus (the forms layer's key focus is
    // the box last clicked), so its keys reach the preview camera.
    PictureBox& preview = form_.Picture("pic3D");
    // The device clears to blue with the colour's alpha byte (0), which the
    // box would show as transparent: a blue ground gives the opaque picture.
    preview.BackColour = RGB(0, 0, 255);
    // The compile's progress lines scroll when the box is too low for them.
    form_.Picture("picProcess").FollowText = true;
    preview.KeyDown = [f](int keyCode, int) { f->pic3D_KeyDown(keyCode); };
    preview.MouseDown = [f](int, int, float x, float y) { f->pic3D_MouseDown(x, y); };
    preview.MouseMove = [f](int, int, float x, float y) { f->pic3D_MouseMove(x, y); };
    preview.MouseUp = [f](int, int, float, float) { f->pic3D_MouseUp(); };

    for (int i = 0; i < 3; ++i) {
        form_.Picture(Element("picTextury", i)).MouseDown = [f, i](int, int, float, float) {
            f->picTextury_MouseDown(i);
        };
    }
}

void EditorForm::Show() {
    form_.Show();
    form_.Activate();
}

void EditorForm::MoveControl(const std::string& name, const PixelRect& bounds) {
    form_.Find(name).Move(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}

void EditorForm::SetProcessVisible(bool visible) {
    form_.Picture("picProcess").SetVisible(visible);
}

void EditorForm::Refresh() {
    // Until Attach has run there is no logic to take the lists from.
    if (!logic_)
        return;
    for (int v = 0; v < 3; ++v)
        form_.Picture(Element("pic2D", v)).List = logic_->pic2DList(v);
    for (int i = 0; i < 3; ++i)
        form_.Picture(Element("picTextury", i)).List = logic_->picTexturyList(i);
    form_.Picture("picProcess").List = logic_->picProcessList();
    Label& label = form_.LabelControl("lblPos");
    // The caption is set only when it differs, which spares the label needless changes.
    if (label.Caption() != logic_->lblPosCaption())
        label.SetCaption(logic_->lblPosCaption());
    form_.Refresh();
}

void EditorForm::SetRecentFiles(const std::vector<std::string>& paths) {
    MenuItem& recent = form_.Menu("mnuRecent");
    // The menu is built anew each time, so entries of an earlier list cannot remain.
    recent.Items.clear();
    frmEditor* f = logic_;
    for (size_t i = 0; i < paths.size(); ++i) {
        MenuItem item;
        item.Name = Element("mnuRecent", int(i));
        // Names count from 0 and captions from 1: the first path is mnuRecent(0) and shows as
        // number 1.
        item.Caption = std::to_string(i + 1) + "  " + paths[i];
        // Passes on just the index, so the logic's list must still be in the order given here;
        // after a change to it this method has to be called again. The pointer is the one held
        // when the menu was built, null before Attach, hence the test in the handler.
        item.Click = [f, i] {
            if (f)
                f->mnuRecent_Click(int(i));
        };
        recent.Items.push_back(item);
    }
    recent.Enabled = !paths.empty();
    form_.Refresh();
}

void EditorForm::SetMenuItem(const std::string& name, const std::string& caption, bool enabled) {
    MenuItem& item = form_.Menu(name);
    item.Caption = caption;
    item.Enabled = enabled;
}

uint32_t EditorForm::LoadPicture(const std::string& path) {
    return form_.CreatePicture(LoadImageFile(path));
}

uint32_t EditorForm::CreatePicture(const Image& image) {
    return form_.CreatePicture(image);
}

}  // namespace vimblo
