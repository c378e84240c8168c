/*
 * The constructor only hands the processor on to Model.
 */
#include "processor/TheModel.h"

#include "processor/PluginProcessor.h"

namespace vexa
{
TheModel::TheModel (PluginProcessor& processor) : Model (processor)
{
}
}
