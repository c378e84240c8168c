#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/BlockChainDefs.h"
#include "blocks/catalogue/FxBlocks.h"
#include "blocks/catalogue/MidiBlocks.h"
#include "blocks/catalogue/ModChainBlocks.h"

namespace vexa
{
BlockCreator::Maker make_block_maker (BlockType type)
{
    using T = BlockType;
    switch (type)
    {
        case T::MidiChord: return BlockChainDef::make_maker<MidiChordBlock>();
        case T::MidiArp: return BlockChainDef::make_maker<MidiArpBlock>();
        case T::MidiScale: return BlockChainDef::make_maker<MidiScaleBlock>();
        case T::MidiTranspose: return BlockChainDef::make_maker<MidiTransposeBlock>();
        case T::FM: return BlockChainDef::make_maker<FMBlock>();
        case T::OrbMod: return BlockChainDef::make_maker<OrbModBlock>();
        case T::AM: return BlockChainDef::make_maker<AMBlock>();
        case T::RM: return BlockChainDef::make_maker<RMBlock>();
        case T::CombFilter: return BlockChainDef::make_maker<CombFilterBlock>();
        case T::Reso: return BlockChainDef::make_maker<ResoBlock>();
        case T::AsymDrive: return BlockChainDef::make_maker<AsymDriveBlock>();
        case T::Crush: return BlockChainDef::make_maker<CrushBlock>();
        case T::Saturation: return BlockChainDef::make_maker<SaturationBlock>();
        case T::WaveGen: return BlockChainDef::make_maker<WaveGenBlock>();
        case T::Diffusor: return BlockChainDef::make_maker<DiffusorBlock>();
        case T::Juno60Chorus: return BlockChainDef::make_maker<Juno60ChorusBlock>();
        case T::Gain: return BlockChainDef::make_maker<GainBlock>();
        case T::EQ: return BlockChainDef::make_maker<EQBlock>();
        case T::MagicEq: return BlockChainDef::make_maker<MagicEqBlock>();
        case T::MultiBandCompressor: return BlockChainDef::make_maker<MultiBandCompressorBlock>();
        case T::Transpose: return BlockChainDef::make_maker<TransposeBlock>();
        case T::AnalogFilter: return BlockChainDef::make_maker<AnalogFilterBlock>();
        case T::MmFilter: return BlockChainDef::make_maker<MmFilterBlock>();
        case T::FxShimmer: return BlockChainDef::make_maker<FxShimmerBlock>();
        case T::FxClouds: return BlockChainDef::make_maker<FxCloudsBlock>();
        case T::FxReverb: return BlockChainDef::make_maker<FxReverbBlock>();
        case T::FxGrains: return BlockChainDef::make_maker<FxGrainsBlock>();
        case T::FxDelay: return BlockChainDef::make_maker<FxDelayBlock>();
        case T::FxLoophole: return BlockChainDef::make_maker<FxLoophole>();
        case T::FxPhaser: return BlockChainDef::make_maker<FxPhaserBlock>();
        case T::FxChorus: return BlockChainDef::make_maker<FxChorusBlock>();
        case T::PhaserOffset: return BlockChainDef::make_maker<PhaserOffsetBlock>();
        case T::ModSysAmt: return BlockChainDef::make_maker<ModSysAmtBlock>();
        case T::ModSysCurve: return BlockChainDef::make_maker<ModSysCurveBlock>();
        case T::ModSysSoft: return BlockChainDef::make_maker<ModSysSoftBlock>();
        case T::ModSysJit: return BlockChainDef::make_maker<ModSysJitBlock>();
        case T::ModSysRndTrig: return BlockChainDef::make_maker<ModSysRndTrigBlock>();
        case T::ModSysVis: return BlockChainDef::make_maker<ModSysVisBlock>();
    }
    return {};
}
}
