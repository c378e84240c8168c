#include "ui/pages/TheUixBase.h"

#include "ui/pages/FileExistsDialog.h"

// The preset-file actions every page controller shares: the save dialog, the file-exists
// question, loading, the file choosers and stepping through the browser's list.
namespace vexa
{
void TheUixBase::show_file_exists_dialog (const juce::String& path, std::function<void (juce::File)> on_answer)
{
    if (editor == nullptr)
        return;
    if (editor->file_exists_dialog == nullptr)
        editor->file_exists_dialog = std::make_shared<FileExistsDialog> (editor);
    editor->file_exists_dialog->show (path, std::move (on_answer));
}
}
