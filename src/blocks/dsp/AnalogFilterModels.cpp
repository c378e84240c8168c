#include "blocks/dsp/AnalogFilterModels.h"

#include "dsp/SaturationCurves.h"

namespace vexa
{
DiodeFilter::DiodeFilter() : norm (1.0f / tanh_pade (4.0f))
{
    oversampling.set_factor (1);
}

std::shared_ptr<Oberheim1Filter> make_oberheim1_filter()
{
    return std::make_shared<Oberheim1Filter>();
}

std::shared_ptr<ValimakiLadder> make_valimaki_ladder()
{
    return std::make_shared<ValimakiLadder>();
}

std::shared_ptr<SteinerParker1Filter> make_steiner_parker1_filter()
{
    return std::make_shared<SteinerParker1Filter>();
}

std::shared_ptr<SteinerParkerFilter24> make_steiner_parker_filter24()
{
    return std::make_shared<SteinerParkerFilter24>();
}

std::shared_ptr<DiodeFilter> make_diode_filter()
{
    return std::make_shared<DiodeFilter>();
}

std::shared_ptr<Korg1Filter> make_korg1_filter()
{
    return std::make_shared<Korg1Filter>();
}
}
