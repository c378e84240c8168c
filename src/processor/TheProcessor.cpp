/*
 * Builds and tears down the synthesizer's processor while holding the message thread, and reads
 * the environment to decide whether to install the crash log. Construction adds the chain blocks
 * before it defines the host parameters, and makes the model only after both. Destruction unlinks
 * everything, flags and drops the model, and only then removes the crash log.
 */
#include "processor/TheProcessor.h"

#include "blocks/catalogue/GlobalHostParams.h"
#include "model/TheModel.h"
#include "params/ParamDescription.h"
#include "processor/CrashLog.h"

namespace vexa
{
bool is_crash_log_wanted()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("OMBREX_CRASH_HANDLER", {}).trim();
    // The value is trimmed and compared without case, so " off " also turns the log off; an unset
    // variable keeps it on.
    return ! (value == "0" || value.equalsIgnoreCase ("OFF"));
}

TheProcessor::TheProcessor (ModelMaker make_model)
{
    hold_message_thread (build_hold_timeout_ms);
    log ("TheProcessor::ctor ... ");
    chain_defs.add_blocks();
    log ("TheProcessor::add params ... ");
    define_host_params();
    log ("Defined " + juce::String (num_param_descriptions()) + " host parameters.");

    if (is_crash_log_wanted())
    {
        install_crash_log();
        // The flag makes the destructor uninstall only a crash log that this instance installed.
        holds_crash_log = true;
    }

    // The model's host parameters are the descriptions registered above.
    model = make_model ? make_model (*this) : std::make_shared<TheModel> (*this, chain_defs);
    set_up_mpe_instrument();
    release_message_thread();
}

TheProcessor::~TheProcessor()
{
    hold_message_thread (destruction_hold_timeout_ms);
    unlink_all();
    if (model != nullptr)
        model->set_request_flag();
    model.reset();
    if (holds_crash_log)
        uninstall_crash_log();
    log ("TheProcessor::dtor");
}

juce::AudioProcessorEditor* TheProcessor::create_ui()
{
    if (editor_maker)
        return editor_maker (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}
}
