// Beats from beat-import links, offered for My Beats of the profile that was current when asked.
#include "jam_window/RiffRecorderComponent.h"

#include "jam/MyBeats.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/UserProfileManager.h"

namespace
{
// Asks whether an imported beat goes into My Beats and saves it on a yes. importWebBeat puts a
// plain question when the beat's name and file are free, and a rename form otherwise. Both answers
// pass through saveAnswered, and showBeatSaveOutcome reports the result of the save.
// importDialogOpen admits one dialog at a time, so saveAnswered has to clear it before
// importWebBeat can ask again. The store is opened anew at the answer, because its beats may have
// changed while the dialog was up.
const juce::String savedText{"Saved to My Beats - choose it from a part's drum picker"};

// The caller trims first, so a name of blanks arrives empty and fails. A name of 160 characters
// passes and one of 161 does not.
bool acceptableName (const juce::String& name, const MyBeats& beats)
{
    return name.isNotEmpty() && name.length() <= 160 && !name.containsAnyOf ("\r\n\t") &&
           !beats.hasName (name);
}

// Either answer ends the dialog; a "Save" counts while the window lives and the profile is the
// one that was current when the question was asked.
bool saveAnswered (const juce::Component::SafePointer<RiffRecorderComponent>& weak, int result,
                   const juce::File& profile)
{
    if (weak == nullptr)
        return false;
    // Cleared before the answer is looked at, so that Cancel and a profile switch release it too;
    // left set, it would make importWebBeat drop later beats.
    weak->importDialogOpen = false;
    return result == 1 && UserProfileManager::currentDirectory() == profile;
}

// The beat under a new name and identity, read back through the beat parser.
juce::Result renamed (const BeatProject& beat, const juce::String& name, BeatProject& out)
{
    auto json = juce::JSON::parse (beat.jsonText);
    auto* root = json.getDynamicObject();
    if (root == nullptr)
        return juce::Result::fail ("The beat could not be renamed.");
    // root points into json, so these changes are in the text written out and parsed below. The
    // new id keeps the copy apart from the beat it was made from.
    root->setProperty ("title", name);
    root->setProperty ("id", juce::Uuid().toDashedString().removeCharacters ("-"));
    root->setProperty ("modifiedAt", juce::Time::getCurrentTime().toISO8601 (true));
    return BeatProject::parse (juce::JSON::toString (json, false, 15), out);
}
} // namespace

void RiffRecorderComponent::showBeatSaveOutcome (const juce::Result& outcome)
{
    setStatus (outcome.wasOk() ? savedText : outcome.getErrorMessage(),
               outcome.wasOk() ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::statusWarn);
}

void RiffRecorderComponent::importWebBeat (const BeatProject& beat)
{
    // A beat that arrives while a dialog is open is dropped, not queued.
    if (importDialogOpen)
        return;
    importDialogOpen = true;
    const auto profile = UserProfileManager::currentDirectory();
    const MyBeats beats (profile);
    juce::Component::SafePointer<RiffRecorderComponent> weak (this);

    if (!beats.hasName (beat.title) && !beats.path (beat).exists())
    {
        juce::AlertWindow::showAsync (
            juce::MessageBoxOptions()
                .withIconType (juce::MessageBoxIconType::QuestionIcon)
                .withTitle ("Save to My Beats")
                .withMessage ("Save " + beat.title +
                              " to My Beats? Choose it later from either part's drum picker.")
                .withButton ("Save")
                .withButton ("Cancel")
                .withAssociatedComponent (this),
            [weak, beat, profile] (int result)
            {
                if (!saveAnswered (weak, result, profile))
                    return;
                const MyBeats store (profile);
                // The name or file was taken while the question was open: asking again now leads
                // to the rename form.
                if (store.hasName (beat.title) || store.path (beat).exists())
                {
                    weak->importWebBeat (beat);
                    return;
                }
                weak->showBeatSaveOutcome (store.save (beat, false));
            });
        return;
    }

    auto* window =
        new juce::AlertWindow ("Rename imported beat",
                               "A matching beat already exists in My Beats. Give the imported beat a "
                               "different name to save a separate copy.",
                               juce::MessageBoxIconType::QuestionIcon, this);
    window->addTextEditor ("name", beat.title, "New beat name");
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [weak, window, beat, profile] (int result)
            {
                if (!saveAnswered (weak, result, profile))
                    return;
                const MyBeats store (profile);
                // The form can still be read here: JUCE deletes it after this callback returns.
                const auto name = window->getTextEditorContents ("name").trim();
                if (!acceptableName (name, store))
                {
                    weak->setStatus ("Choose a different, non-empty beat name (up to 160 characters).",
                                     CorvaleLookAndFeel::statusWarn);
                    // Posted, so that this form finishes closing before the next one opens. The
                    // next round starts from the beat's own title, not from the refused name.
                    juce::MessageManager::callAsync (
                        [weak, beat]
                        {
                            if (weak != nullptr)
                                weak->importWebBeat (beat);
                        });
                    return;
                }
                BeatProject copy;
                auto outcome = renamed (beat, name, copy);
                // A failed rename skips the save, and its own message is shown.
                if (outcome.wasOk())
                    outcome = store.save (copy, false);
                weak->showBeatSaveOutcome (outcome);
            }),
        true);
}
