// The attempt loop of terrain generation.
#include "terrain/Generation.h"

#include <string>

#include "app/Log.h"
#include "app/Random.h"
#include "terrain/Doodads.h"
#include "terrain/GenerationErrors.h"
#include "terrain/TileMapValidation.h"
#include "terrain/Topology.h"
#include "app/Strings.h"

namespace Terrain::Generation {

namespace {

// Drives generation as a chain of attempts on one context. GenerateTerrain seeds the random
// generator, picks a topology unless one is preset and calls RunAttempt, which takes the layout
// through to the tile objects by way of Phase. Either generation error goes to
// OnTerrainAttemptFailed, which cleans up and decides between another attempt and rethrowing. The
// generator's state is shared across these steps, so moving a draw or a seeding can change the
// resulting map.
void Info(const TileMap& map, const std::wstring& text, uint32_t site, Utility::LogLevel level = Utility::LogLevel::Info)
{
    if (!map.isClientMap) Utility::LogMessage(text, site, level);
}

std::wstring AreaId(const GenerationParameters& parameters)
{
    return parameters.worldArea ? std::wstring(parameters.worldArea->Id) : std::wstring();
}

// Runs one step of an attempt between the phase hook's calls.
template <class Step> void Phase(GenerationContext& context, GenerationPhase phase, Step&& step)
{
    // A step that throws skips the closing call, so a hook can see a start without an end,
    // followed by the layout start of the next attempt.
    if (context.phaseHook) context.phaseHook(phase, true);
    step();
    if (context.phaseHook) context.phaseHook(phase, false);
}

void RunAttempt(GenerationContext& context, const std::wstring& path)
{
    GenerationParameters& parameters = context.parameters;
    TileMap& map = context.tileMap;
    Phase(context, GenerationPhase::Layout, [&] {
        // The file's ending picks the layout. An unknown ending throws the critical error, which
        // the attempt loop catches and retries like a layout failure.
        if (Utility::EndsWithSuffix4(path, L".dgr"))
            GenerateFromDungeonGraph(path, context);
        else if (Utility::EndsWithSuffix4(path, L".tgr"))
            GenerateFromTileGraph(path, context);
        else if (Utility::EndsWithSuffix4(path, L".arl"))
            GenerateFromRoomList(context, path);
        else
            throw CriticalTerrainGenerationError() << L"Unknown file extension. Cannot load " << path << L".";
    });
    if (!parameters.skipValidation) Phase(context, GenerationPhase::Validation, [&] { ValidateTileMap(map); });
    Phase(context, GenerationPhase::Passability, [&] { map.BuildPassabilityGrids(); });
    // What the layout steps created goes before the decoration is placed.
    if (map.objectFactory != nullptr) map.objectFactory->ClearObjects();
    Info(map, L"Generating doodads...", 599);
    Phase(context, GenerationPhase::Doodads, [&] { GenerateDoodads(context); });
    Phase(context, GenerationPhase::Objects, [&] { SpawnTileObjects(map, parameters); });
}

}  // namespace

bool OnTerrainAttemptFailed(const Resource::Exception& error, GenerationContext& context, uint32_t& failures)
{
    context.ResetAttempt();
    const TileMap& map = context.tileMap;
    Info(map, L"\"" + error.Name() + L"\": " + error.Details(), 544);
    ++failures;
    // The count is raised first, so failures 1 to 29 ask for a retry and the 30th returns false,
    // on which the caller rethrows.
    if (failures < MaxTerrainAttempts) return true;
    Info(map, L"Failed to generate level " + AreaId(context.parameters), 554, Utility::LogLevel::Crit);
    return false;
}

void GenerateTerrain(GenerationContext& context)
{
    GenerationParameters& parameters = context.parameters;
    TileMap& map = context.tileMap;
    context.attempts = 0;
    if (!parameters.worldArea)
        throw CriticalTerrainGenerationError() << L"Terrain generation failed: World Area '" << parameters.requestedArea
                                               << L"' does not exist";
    const Data::WorldAreas_Row& area = *parameters.worldArea;
    if (area.Topologies.empty()) throw CriticalTerrainGenerationError() << Data::NoTopologiesMessage;
    Info(map, L"Generating terrain...", 521);
    if (context.isLabyrinth) Info(map, L"Map is Labyrinthine", 523);
    if (context.sizePercent > 100) Info(map, L"Map is " + std::to_wstring(context.sizeIncrease) + L"% larger", 525);

    Utility::SetRandomState(parameters.seed);
    context.goldenChestPending = Data::RollGoldenChest(area) ? 1 : 0;
    // The chest roll may draw from the generator, so the seed is set again. The first attempt then
    // starts from it whatever the roll consumed.
    Utility::SetRandomState(parameters.seed);
    parameters.skipValidation = area.IsTown ? 1 : 0;
    // Taken before the loop, because the loop stores its own choice in parameters.topology. Tested
    // later, that choice would pass for a preset and retries would reuse it.
    const bool preset = static_cast<bool>(parameters.topology);
    uint32_t failures = 0;
    for (;;) {
        ++context.attempts;
        // Saved before the topology is drawn and set again below, so the layout starts from this
        // state whether or not a topology was drawn. A retry goes on from where the failed attempt
        // left the generator instead of repeating its draws.
        parameters.attemptSeed = Utility::GetRandomState();
        if (!preset) parameters.topology = Data::ChooseTopology(area);
        const std::wstring path =
            parameters.topologyFile.empty() ? std::wstring(parameters.topology->File) : parameters.topologyFile;
        Info(map, L"Seed: " + std::to_wstring(parameters.attemptSeed) + L", File: '" + path + L"'", 572);
        Utility::SetRandomState(parameters.attemptSeed);
        try {
            RunAttempt(context, path);
        } catch (const TerrainGenerationFailure& error) {
            // The two errors share no base below Resource::Exception, and catching that would also
            // retry unrelated resource errors, hence two equal handlers. The bare throw keeps the
            // original type.
            if (OnTerrainAttemptFailed(error, context, failures)) continue;
            throw;
        } catch (const CriticalTerrainGenerationError& error) {
            if (OnTerrainAttemptFailed(error, context, failures)) continue;
            throw;
        }
        break;
    }
    if (map.isClientMap) return;
    if (context.goldenChestPending)
        Info(map, L"Failed to spawn golden chest in area " + AreaId(parameters), 622, Utility::LogLevel::Warn);
    Info(map, L"Terrain generation complete.", 624);
}

}  // namespace Terrain::Generation
