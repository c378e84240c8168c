#include "processor/TheModel.h"

#include "processor/TheProcessor.h"

namespace vexa
{
TheModel::TheModel (TheProcessor& processor) : Model (processor)
{
}
}
