/*
 * Checks every editor page, modulation source page and dialog at 800 and 400 pixels square, by
 * walking the shown component tree with a LayoutChecker and failing with its list of faults. For
 * each widget type it knows, LayoutChecker works out where that widget draws its text, reports
 * text that is wider or taller than its room, and records the text's box in the root's
 * coordinates. It also checks that visible siblings neither overlap nor leave their container, and
 * after the walk it compares every pair of recorded texts for ones that run together. Each case
 * gets a freshly built editor and TheUixBase, so nothing carries over from one case to the next.
 * Dialogs that open as windows of their own are checked through `alone` in place of the editor.
 */
#include "ui/pages/PageTestKit.h"

#include "core/ThePluginState.h"
#include "modulation/ModStripState.h"
#include "ids/StateIds.h"
#include "ui/modulation/ModSrcItemWidgets.h"
#include "ui/modulation/ModSrcPages.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/modulation/ModMatrixWidget.h"
#include "ui/pages/FileExistsDialog.h"
#include "ui/pages/OverlayPanel.h"
#include "ui/pages/PresetNameDialog.h"
#include "ui/pages/SavePresetDialog.h"
#include "ui/pages/TheUixBase.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/ChoiceWidget.h"
#include "ui/widgets/DecomposerWidget.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/PresetList.h"
#include "ui/widgets/TextLabel.h"

#include "core/Paths.h"

#include <functional>

// Every page, source page and dialog of the editor, at the default size and at the smallest size
// a user can drag the editor to: each text a widget draws must fit its widget in the font it is
// drawn with (no squeezing, ellipsis, second line or clipping), two texts must not run into each
// other, and visible sibling widgets must not overlap or leave their container.
namespace vexa::test
{
namespace
{
// Evaluated during static initialisation, before any test body runs; the test asserts this stored
// result and does not call the function again.
const bool atoms_at_start = make_window_manager_atoms();

// A text as drawn: its box in editor coordinates at its natural width, and the room it was given.
struct DrawnText
{
    // The widget's path_of, so a fault names where the text sits.
    juce::String where;
    juce::String text;
    // In the root's coordinates, with its width clamped to the room, so a cut text occupies no
    // more than its widget.
    juce::Rectangle<float> box;
    // Scales the minimum gap check_texts_apart demands between two texts.
    float font_h = 0.0f;
};

// Falls back from the Layoutable id to the component ID, then the name, then the type's typeid
// name, so every fault message names the component with something.
juce::String name_of (const juce::Component& c)
{
    if (auto* l = dynamic_cast<const Layoutable*> (&c); l != nullptr && l->id.isNotEmpty())
        return l->id;
    if (c.getComponentID().isNotEmpty())
        return c.getComponentID();
    return c.getName().isNotEmpty() ? c.getName() : juce::String (typeid (c).name());
}

// Prefixes at most two ancestors, giving something like "grandparent/parent/widget".
juce::String path_of (const juce::Component& c)
{
    juce::String path = name_of (c);
    const auto* p = c.getParentComponent();
    for (int i = 0; i < 2 && p != nullptr; ++i, p = p->getParentComponent())
        path = name_of (*p) + "/" + path;
    return path;
}

// Left wins over right when both flags are set, and neither gives centred; for room 100 and width
// 60 the offsets are 0, 40 and 20.
float h_offset (float room, float width, juce::Justification j)
{
    if (j.testFlags (juce::Justification::left))
        return 0.0f;
    if (j.testFlags (juce::Justification::right))
        return room - width;
    return (room - width) / 2.0f;
}

class LayoutChecker
{
public:
    // Every recorded box is mapped into this component's coordinates.
    explicit LayoutChecker (juce::Component& top) : root (top) {}

    // The top component itself need not be on the desktop.
    void walk (juce::Component& c)
    {
        // A zero-sized component is skipped together with its whole subtree.
        if ((&c != &root && ! c.isVisible()) || c.getWidth() <= 0 || c.getHeight() <= 0)
            return;
        check_text (c);
        check_children (c);
        // A dialog laid over the editor's main area hides what lies beneath it.
        juce::Component* overlay = nullptr;
        // If several overlays are visible the last one in child order wins, and only it is walked,
        // so nothing hidden beneath it is checked.
        for (auto* child : c.getChildren())
            if (child->isVisible() && dynamic_cast<OverlayPanel*> (child) != nullptr)
                overlay = child;
        if (overlay != nullptr)
            walk (*overlay);
        else
            for (auto* child : c.getChildren())
                walk (*child);
    }

    // Texts of different widgets closer than a fifth of their font height read as one word.
    void check_texts_apart()
    {
        // Compares every pair once, including texts recorded at different sizes of the same walk
        // only if check_texts_apart is run after both.
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t k = i + 1; k < texts.size(); ++k)
            {
                const auto& a = texts[i];
                const auto& b = texts[k];
                // The vertical overlap of the two boxes, which is negative when they sit on
                // different rows.
                const float shared_h = juce::jmin (a.box.getBottom(), b.box.getBottom()) - juce::jmax (a.box.getY(), b.box.getY());
                // Only texts sharing at least half the smaller height count as one line; heights
                // 10 and 20 need 5 px shared.
                if (shared_h < 0.5f * juce::jmin (a.box.getHeight(), b.box.getHeight()))
                    continue;
                // The horizontal gap in whichever order they lie, which is negative when the boxes
                // overlap.
                const float gap = juce::jmax (b.box.getX() - a.box.getRight(), a.box.getX() - b.box.getRight());
                // Fonts of 10 and 15 px must keep at least 2 px apart.
                if (gap < 0.2f * juce::jmin (a.font_h, b.font_h))
                    faults.add ("run together: \"" + a.text + "\" (" + a.where + ") and \"" + b.text + "\" (" + b.where + ")");
            }
    }

    juce::StringArray faults;
    std::vector<DrawnText> texts;

private:
    // A one-line text in a room of the widget, at h_offset within it, vertically centred.
    void one_line (const juce::Component& c, const juce::String& text, const juce::Font& font, juce::Rectangle<float> room,
                   juce::Justification j)
    {
        // Blank text draws nothing, so it is neither checked nor recorded.
        if (text.trim().isEmpty())
            return;
        const float w = font.getStringWidthFloat (text);
        const float h = font.getHeight();
        const auto where = path_of (c);
        // The half pixel absorbs rounding in the measured width.
        if (w > room.getWidth() + 0.5f)
            faults.add ("cut or squeezed: \"" + text + "\" (" + where + ") needs " + juce::String (w, 1) + " px, has "
                        + juce::String (room.getWidth(), 1));
        if (h > room.getHeight() + 0.5f)
            faults.add ("too tall: \"" + text + "\" (" + where + ") font " + juce::String (h, 1) + " px in "
                        + juce::String (room.getHeight(), 1));
        // The clamped width is placed by the widget's justification inside its room.
        const float x = room.getX() + h_offset (room.getWidth(), juce::jmin (w, room.getWidth()), j);
        const float y = room.getCentreY() - h / 2.0f;
        // The box is mapped from the widget up to the root, so texts of unrelated widgets can be
        // compared.
        const auto box = root.getLocalArea (&c, juce::Rectangle<float> (x, y, juce::jmin (w, room.getWidth()), h));
        texts.push_back ({ where, text, box, h });
    }

    void check_text (juce::Component& c)
    {
        // Rooms below are in the widget's own coordinates, starting at 0,0.
        const auto bounds = c.getLocalBounds().toFloat();
        const float W = bounds.getWidth(), H = bounds.getHeight();
        if (auto* label = dynamic_cast<TextLabel*> (&c))
        {
            // While an editor is open for editing, the label draws no text of its own.
            if (label->getCurrentTextEditor() == nullptr)
            {
                const auto font = juce::Font (label->font).withHeight (label->font_height());
                one_line (c, label->getText(), font, bounds, label->getJustificationType());
                // Outlined labels also need clearance from their outline.
                clear_of_frame (*label, label->getText(), font);
            }
        }
        else if (auto* button = dynamic_cast<TextActionButton*> (&c))
            one_line (c, button->getButtonText(), juce::Font (juce::jmax (H * button->text_h, 2.0f)), bounds,
                      juce::Justification::centred);
        else if (auto* toggle = dynamic_cast<TextToggleButton*> (&c))
        {
            // draw_text is a float flag; anything below 0.5 means no text is drawn.
            if (toggle->draw_text < 0.5f)
                return;
            const auto j = toggle->h_just == -1.0f ? juce::Justification::left
                         : toggle->h_just == 1.0f  ? juce::Justification::right
                                                   : juce::Justification::centred;
            // A circle occupies a square of side H at the left, plus 2 px, so a 100 by 20 toggle
            // gives its text x 22 and width 78.
            const bool circle = toggle->draw_circle > 0.5f && dynamic_cast<RoundedTextButton*> (toggle) == nullptr;
            one_line (c, toggle->getButtonText(), juce::Font (juce::jmax (H * toggle->text_h, 2.0f)),
                      circle ? juce::Rectangle<float> (H + 2.0f, 0.0f, juce::jmax (W - H - 2.0f, 0.0f), H) : bounds, j);
        }
        else if (auto* choice = dynamic_cast<ChoiceWidget*> (&c))
        {
            // Without a parameter there is no choice text to measure.
            if (choice->param == nullptr)
                return;
            // Outside switch mode the dots take a share of the height from the bottom: H 40 with
            // dot_area_h 0.25 leaves 30 px for text.
            const float th = choice->in_switch_mode() ? H : juce::jmax (H - choice->dot_area_h * H, 0.0f);
            one_line (c, choice->param->description.choices[choice->get_choice()], juce::Font (juce::jmax (2.0f, th * choice->text_h)),
                      { 0.0f, 0.0f, W, th }, juce::Justification::centred);
        }
        else if (auto* tag = dynamic_cast<TagListItem*> (&c))
        {
            if (tag->owner == nullptr)
                return;
            // The padding is 3% of the width truncated, used only when it reaches 3 px, otherwise
            // 2: W 80 gives 2 and W 200 gives 6.
            const float p = (int) (0.03f * W) >= 3 ? (float) (int) (0.03f * W) : 2.0f;
            one_line (c, tag->owner->get_tag_text (tag->row), juce::Font (H * tag->owner->text_h), { p, 0.0f, W - p, H },
                      juce::Justification::left);
        }
        else if (auto* preset = dynamic_cast<PresetListItem*> (&c))
        {
            if (preset->owner == nullptr || preset->owner->get_preset (preset->row).is_empty())
                return;
            // The favourite column takes fav_w of the width at the left: W 200 with fav_w 0.1
            // gives e 20, t 180, p 5 and a room from 25 of width 175.
            const float e = (float) (int) (preset->owner->fav_w * W);
            const float t = W - e;
            const float p = (int) (0.03f * t) >= 3 ? (float) (int) (0.03f * t) : 2.0f;
            one_line (c, preset->owner->get_preset (preset->row)->name, juce::Font (H * preset->owner->text_h),
                      { e + p, 0.0f, W - e - p, H }, juce::Justification::left);
        }
        else if (auto* param = dynamic_cast<ParamLabel*> (&c))
        {
            // The text starts 5% in and uses the matrix's text height, not one derived from the
            // label's own size.
            if (param->matrix != nullptr)
                one_line (c, param->text, juce::Font (param->matrix->get_text_height()), { 0.05f * W, 0.0f, 0.95f * W, H },
                          juce::Justification::left);
        }
        else if (auto* alert = dynamic_cast<juce::AlertWindow*> (&c))
            check_alert_text (*alert);
        else if (auto* text_button = dynamic_cast<juce::TextButton*> (&c))
        {
            // Where the look-and-feel draws a plain button's text.
            auto& b = *text_button;
            // Mirrors the look-and-feel's placement: a 100 by 30 button with a 15 px font gets
            // inset 9, corner 15, left and right 9 and top 4, so the room is 9,4 sized 82 by 22.
            const auto font = b.getLookAndFeel().getTextButtonFont (b, b.getHeight());
            const int inset = juce::roundToInt (font.getHeight() * 0.6f);
            const int corner = juce::jmin (b.getHeight(), b.getWidth()) / 2;
            const int left = juce::jmin (inset, 2 + corner / (b.isConnectedOnLeft() ? 4 : 2));
            const int right = juce::jmin (inset, 2 + corner / (b.isConnectedOnRight() ? 4 : 2));
            const int top = juce::jmin (4, b.proportionOfHeight (0.3f));
            one_line (c, b.getButtonText(), font, juce::Rectangle<int> (left, top, b.getWidth() - left - right, b.getHeight() - 2 * top).toFloat(),
                      juce::Justification::centred);
        }
        else if (auto* matrix = dynamic_cast<ModMatrixWidget*> (&c))
        {
            auto& header = matrix->table.getHeader();
            // One pixel of slack before the column widths count as wider than the table.
            if (header.getTotalWidth() > matrix->table.getVisibleRowWidth() + 1)
                faults.add ("matrix columns " + juce::String (header.getTotalWidth()) + " px wide, table shows "
                            + juce::String (matrix->table.getVisibleRowWidth()));
            // Only visible columns are measured, each against its own cell minus 4 px on each
            // side.
            for (int i = 0; i < header.getNumColumns (true); ++i)
            {
                const int id = header.getColumnIdOfIndex (i, true);
                const auto cell = header.getColumnPosition (i).toFloat();
                // Recorded against the header, whose coordinates the column positions are in.
                one_line (header, header.getColumnName (id), juce::Font ((float) header.getHeight() * 0.5f, juce::Font::bold),
                          cell.withTrimmedLeft (4.0f).withTrimmedRight (4.0f), juce::Justification::left);
            }
        }
    }

    // A text inside a drawn outline keeps a fifth of its height from it, left and right.
    void clear_of_frame (TextLabel& label, const juce::String& text, const juce::Font& font)
    {
        const auto& type = label.frame_type;
        // Only these frame types draw an outline; any other type needs no clearance.
        const bool outlined = type == "round" || type == "flat" || type == "block" || type == "inner" || type.endsWith ("oval");
        if (! outlined || text.trim().isEmpty())
            return;
        const float room = (float) label.getWidth();
        const float w = juce::jmin (font.getStringWidthFloat (text), room);
        const float x = h_offset (room, w, label.getJustificationType());
        // A 20 px font needs 4 px between text and outline on each side.
        const float inset = 0.2f * font.getHeight();
        if (x < inset - 0.5f || x + w > room - inset + 0.5f)
            faults.add ("touches its frame: \"" + text + "\" (" + path_of (label) + ") from " + juce::String (x, 1) + " to "
                        + juce::String (x + w, 1) + " in " + juce::String (room, 1));
    }

    // An alert window lays its title and message out once, as one block at its top right of the
    // icon, with the widths it chose then; the look-and-feel draws that block from x = 1 beside the
    // icon. Each line must end inside the window, and the block above the fields and bars.
    void check_alert_text (juce::AlertWindow& alert)
    {
        auto& lf = alert.getLookAndFeel();
        const auto message_font = lf.getAlertWindowMessageFont();
        // The description carries the title first, so only what follows "name. " is the message;
        // without that prefix the message is empty and only the title is laid out.
        const auto message = alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
        juce::AttributedString text;
        text.append (alert.getName(), lf.getAlertWindowTitleFont());
        if (message.isNotEmpty())
            text.append ("\n\n" + message, message_font);
        const bool icon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
        text.setJustification (icon ? juce::Justification::topLeft : juce::Justification::centredTop);
        // Estimates the layout width the same way the window chose it: widest 400 with a 16 px
        // font gives 300 + 2 * 80 = 460, capped at 70% of the parent, which is 560 for an 800 px
        // parent.
        const int widest = juce::jmax (message_font.getStringWidth (message), message_font.getStringWidth (alert.getName()));
        const int first_w = juce::jmin (300 + 2 * (int) std::sqrt (message_font.getHeight() * (float) widest),
                                        (int) ((float) alert.getParentWidth() * 0.7f));
        juce::TextLayout layout;
        // The lines are balanced at that width, so each line's end can be tested against the
        // window's actual width.
        layout.createLayoutWithBalancedLineLengths (text, (float) first_w);
        // With an icon the block is shifted 80 px to its right.
        const float left = 1.0f + (icon ? 80.0f : 0.0f);
        const auto where = path_of (alert);
        for (int i = 0; i < layout.getNumLines(); ++i)
        {
            const float right = left + layout.getLine (i).getLineBoundsX().getEnd();
            // The last pixel on each side belongs to the window's border.
            if (right > (float) alert.getWidth() - 1.0f)
                faults.add ("cut: a line of \"" + alert.getName() + "\" (" + where + ") ends at " + juce::String (right, 1)
                            + ", the window at " + juce::String (alert.getWidth()));
        }
        // The text block starts 30 px down, so anything clickable above its bottom would cover it.
        const float text_bottom = 30.0f + layout.getHeight();
        for (auto* child : alert.getChildren())
            if (child->isVisible() && takes_clicks (*child) && dynamic_cast<juce::Button*> (child) == nullptr
                && (float) child->getY() < text_bottom)
                faults.add ("overlap: the text of \"" + alert.getName() + "\" (" + where + ") ends at " + juce::String (text_bottom, 1)
                            + ", " + name_of (*child) + " starts at " + juce::String (child->getY()));
    }

    // The window's hidden label for screen readers covers its text on purpose and takes no clicks.
    static bool takes_clicks (juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        // The children flag is ignored: only whether this component itself takes clicks matters.
        return self;
    }

    // Visible sibling widgets neither overlap nor leave their container; a layered layout, a tab
    // layout and a panel laid over the editor stack their children on purpose.
    void check_children (juce::Component& c)
    {
        // Layered and tabbed layouts stack children in one place, so their children are not
        // compared.
        if (dynamic_cast<Layered_Layout*> (&c) != nullptr || dynamic_cast<TabbedLayout*> (&c) != nullptr)
            return;
        // An alert window places plain JUCE parts.
        const bool alert = dynamic_cast<juce::AlertWindow*> (&c) != nullptr;
        // Containment is only checked under a Layoutable or an alert window; other parents may
        // position children outside their bounds.
        const bool layoutable_parent = alert || dynamic_cast<Layoutable*> (&c) != nullptr;
        std::vector<juce::Component*> shown;
        for (auto* child : c.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty()
                && (alert ? takes_clicks (*child) : dynamic_cast<Layoutable*> (child) != nullptr)
                && dynamic_cast<OverlayPanel*> (child) == nullptr)
                shown.push_back (child);
        for (size_t i = 0; i < shown.size(); ++i)
        {
            // One pixel of slack on each side before a child counts as outside.
            if (layoutable_parent && ! c.getLocalBounds().expanded (1).contains (shown[i]->getBounds()))
                faults.add ("outside its container: " + path_of (*shown[i]) + " " + shown[i]->getBounds().toString() + " in "
                            + c.getLocalBounds().toString());
            for (size_t k = i + 1; k < shown.size(); ++k)
            {
                const auto both = shown[i]->getBounds().getIntersection (shown[k]->getBounds());
                // A shared strip one pixel thick in either direction is tolerated as touching
                // edges.
                if (! both.isEmpty() && both.getWidth() > 1 && both.getHeight() > 1)
                    faults.add ("overlap: " + path_of (*shown[i]) + " and " + name_of (*shown[k]));
            }
        }
    }

    juce::Component& root;
};

class EditorLayoutTest : public PageTest
{
public:
    using PageTest::model;
    using PageTest::press;
    using PageTest::widget;

    // The user preset folder is created so that saving and the file-exists question have somewhere
    // to write.
    void SetUp() override
    {
        PageTest::SetUp();
        uix = std::make_unique<TheUixBase> (editor.get());
        get_user_presets_dir().createDirectory();
    }
    void TearDown() override
    {
        // Released before the base teardown, with the preset folder and everything in it removed
        // so no file outlives the test.
        close_dialogs();
        uix.reset();
        get_user_presets_dir().deleteRecursively();
        PageTest::TearDown();
    }

    // A fresh checker per call keeps faults and recorded texts from earlier sizes or cases out of
    // the result.
    juce::StringArray faults_of (juce::Component& top)
    {
        LayoutChecker checker (top);
        checker.walk (top);
        checker.check_texts_apart();
        return checker.faults;
    }

    // The source's page on the modulation tab; kinds the editor cannot add get their page
    // placed there directly.
    void select_source (const juce::String& type)
    {
        auto& strip = *model().mod_strip_state;
        press ("mod_btn");
        // MAIN_ADSR is the strip tree's first child; any other kind is added through the strip.
        const auto node = type == "MAIN_ADSR" ? strip.get_tree().getChild (0) : strip.add_mod_src (type);
        // An invalid node means the strip refused the kind, so its page is built from a hand-made
        // tree instead.
        if (node.isValid())
        {
            // Selecting by object_id is what shows that source's page.
            strip._selected_mod_src_uuid->set (node.getProperty ("object_id").toString());
            return;
        }
        juce::ValueTree tree { juce::Identifier (type) };
        tree.setProperty (StateIds::MOD_SRC_INDEX, 1, nullptr);
        tree.setProperty (StateIds::object_id, "PLACED_" + type, nullptr);
        auto* tabs = widget<TabbedLayout> ("mod_tab");
        tabs->add_tab (create_mod_src_page (editor.get(), processor.get(), tree), "PLACED_" + type);
        tabs->select_tab ("PLACED_" + type);
    }

    // The dialogs that open as windows of their own, as the editor fills them.
    void open_name_dialog()
    {
        // The window itself becomes the root of the check.
        name_dialog = make_preset_name_window ("LFO 1", "ENTER THE NAME OF THE PRESET:", "SOFT GLASS PAD 2");
        alone = name_dialog.get();
    }
    void open_resynthesis (int osc, bool v2)
    {
        // With v2 the bar id is pos_bar_v2; the 0.4 progress gives the bar a partly filled state
        // to draw.
        resynthesis = std::make_unique<DecomposerWidget> ("/tmp/voice.wav", *editor, nullptr, osc, v2, v2 ? "pos_bar_v2" : "decomp_cancel");
        resynthesis->setProgress (0.4);
        alone = resynthesis->getAlertWindow();
    }
    void close_dialogs()
    {
        // Cleared first so `alone` never points at a window that has already been destroyed.
        alone = nullptr;
        name_dialog.reset();
        resynthesis.reset();
    }

    std::unique_ptr<TheUixBase> uix;
    std::unique_ptr<juce::AlertWindow> name_dialog;
    std::unique_ptr<DecomposerWidget> resynthesis;
    juce::Component* alone = nullptr;
};
}

TEST_F (EditorLayoutTest, EveryPageSourcePageAndDialogReadsCleanlyAtTheDefaultAndTheSmallestSize)
{
    ASSERT_TRUE (atoms_at_start);
    // Each case shows one page or dialog on a fresh editor.
    struct Case { const char* name; std::function<void (EditorLayoutTest&)> show; };
    const Case cases[] = {
        { "browse", [] (EditorLayoutTest& t) { t.press ("browse_btn"); } },
        { "midi", [] (EditorLayoutTest& t) { t.press ("midi_btn"); } },
        { "osc", [] (EditorLayoutTest& t) { t.press ("osc1_btn"); } },
        { "filter", [] (EditorLayoutTest& t) { t.press ("fil_btn"); } },
        { "fx", [] (EditorLayoutTest& t) { t.press ("fx1_btn"); } },
        { "mod_matrix", [] (EditorLayoutTest& t) { t.press ("mod_btn"); } },
        { "source_main_adsr", [] (EditorLayoutTest& t) { t.select_source ("MAIN_ADSR"); } },
        { "source_lfo", [] (EditorLayoutTest& t) { t.select_source ("CFO"); } },
        { "source_adsr", [] (EditorLayoutTest& t) { t.select_source ("ADSR"); } },
        { "source_keytrack", [] (EditorLayoutTest& t) { t.select_source ("KEYTRACK"); } },
        { "source_math", [] (EditorLayoutTest& t) { t.select_source ("MATH"); } },
        { "source_midi", [] (EditorLayoutTest& t) { t.select_source ("MIDI"); } },
        { "source_expression", [] (EditorLayoutTest& t) {
              t.press ("midi_btn");
              // The expression page opens from a mouse-down on the exp1 item's svl, which is
              // reached only after switching to the MIDI page.
              if (auto* svl = dynamic_cast<ModSrcItemWidgetBase*> (t.widget ("exp1")))
                  svl->get_svl()->observer._on_mouse_down.emit();
          } },
        { "save_dialog", [] (EditorLayoutTest& t) {
              // Stored tags give the save dialog tag text to lay out.
              t.model().plugin_state->_store_tags ({ "PAD", "WARM" });
              t.uix->do_save();
          } },
        { "file_exists_dialog", [] (EditorLayoutTest& t) {
              auto file = get_user_presets_dir().getChildFile ("PADS").getChildFile ("GLASS CHOIR.ombrex");
              // The file must exist, or the question is not shown.
              file.create();
              t.uix->show_file_exists_dialog (file.getFullPathName(), [] (juce::File) {});
          } },
        { "preset_name_dialog", [] (EditorLayoutTest& t) { t.open_name_dialog(); } },
        { "resynthesis_dialog", [] (EditorLayoutTest& t) { t.open_resynthesis (1, false); } },
        { "resynthesis_v2_dialog", [] (EditorLayoutTest& t) { t.open_resynthesis (2, true); } },
    };
    for (const auto& c : cases)
    {
        close_dialogs();
        uix.reset();
        // Rebuilt per case so pages, selections and dialogs from the previous case are gone.
        editor = std::make_unique<TheUi> (*processor, *processor->model->value_tree_state);
        uix = std::make_unique<TheUixBase> (editor.get());
        c.show (*this);
        // The smallest the editor's resize limits allow: 400 pixels high, square.
        for (int side : { 800, 400 })
        {
            editor->setSize (side, side);
            // Re-running the layout after the resize updates every bound before the check reads
            // them.
            if (auto* master = dynamic_cast<Layoutable*> (editor->kit.get ("ogl_master")))
                master->layout_tree();
            juce::Component& top = alone != nullptr ? *alone : *editor;
            // A screenshot is saved only at the default size.
            if (side == 800)
                save_screenshot (render (top), juce::String ("layout_") + c.name);
            const auto faults = faults_of (top);
            EXPECT_TRUE (faults.isEmpty()) << c.name << " at " << side << ":\n" << faults.joinIntoString ("\n");
        }
    }
}
}
