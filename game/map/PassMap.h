#pragma once
// One location's map: the staggered cell grid, the walking rules (what blocks, what a step costs), A*
// path search over the cells, fog and water values, item footprints, and the location's settings. The
// level board creates one per location; units ask it for paths and scripts for cell tests.
//
// Cells are (row, column); the cell at (row, col) sits at index row*columns + col; odd rows are shifted
// half a cell right. Grid sizes come from level files and saved games, so CreateGrid refuses negative
// sizes and more than kMaxSide rows or columns. Cell tests given by scripts answer false outside the grid.
//
// Its camera is made by the level board when the map learns its board (at construction, in CreateGrid or
// when a saved map is read). The images the map looks up are the application's loaded resources; one
// that is not loaded is left null and not drawn.
//
// The last search's pass type, target item, end cell and extra item stay set after FindPath and keep
// governing IsCellFree until the next search or Clear.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "core/NCell.h"
#include "core/TPoint.h"
#include "framework/widgets/SexyTriVertex.h"
#include "framework/widgets/Transform.h"
#include "game/map/IMapCamera.h"
#include "game/map/MapCell.h"
#include "game/map/PassHelper.h"
#include "game/map/TreesHelper.h"
#include "platform/pathsearch/MicroPather.h"
#include "platform/yasper.h"
#include "script/services/IMsgListener.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Sexy {

class Building;
class CoreItem;
class DistortionMesh;
class XmlEffect;
class ILevelBoard;
class Graphics;
class ItemTemplate;
class SexyImage;
class ItemTiles;
class NVariant;
class MapPath;
class Unit;

class PassMap : public micropather::Graph, public IMsgListener, public ISerializeItem {
public:
    static constexpr int32_t kMaxSide = 1024;

    explicit PassMap(ILevelBoard* owner = nullptr);
    ~PassMap() override;
    PassMap(const PassMap&) = delete;
    PassMap& operator=(const PassMap&) = delete;

    // ---- grid ----
    // Expects an empty grid. Makes rows*columns earth cells and links them, looks up the fog shadow
    // image, sets up the searches and loads the fog images; false (and nothing made) for a negative
    // size or one above kMaxSide.
    bool CreateGrid(ILevelBoard* newBoard, int32_t newRows, int32_t newColumns);
    void LinkNeighbours();
    // Applies a level-file code (0..9; 9 is earth with subtype 3) to a cell inside the grid.
    void SetCellType(int32_t code, int32_t row, int32_t col);
    // Only the linear index is tested: a column beyond a row's end gives a cell of the next row.
    MapCell* GetCell(int32_t row, int32_t col) const;
    bool IsValidCell(int32_t row, int32_t col) const { return row >= 0 && row < rows && col >= 0 && col < columns; }
    void ClampCell(NCell* cell) const;
    bool IsCellAccessible(int32_t row, int32_t col) const;
    bool IsCellGeneralAccessible(int32_t row, int32_t col) const;
    static NCell ScreenToCell(int32_t px, int32_t py);
    // The developer overlay: "IMG_DBG_CELL" centred on every visible clear cell, tinted by its type.
    // The visible cells are the map's camera's, clipped to the grid.
    void DrawDebugCells(Graphics* graphics, float offsetX, float offsetY);
    // Empties the settings, deletes every cell and resets the search state.
    void Clear();

    // ---- walking and search ----
    float LeastCostEstimate(void* stateStart, void* stateEnd) override;
    void AdjacentCost(void* state, std::vector<micropather::StateCost>* adjacent) override;
    void PrintStateInfo(void* state) override;
    // The search numbers the cells by their place in the grid, row * columns + col (IndexOf).
    int32_t StateCount() override { return count; }
    int32_t StateIndex(void* state) override { return IndexOf(static_cast<const MapCell*>(state)); }
    bool IsBlocked(const MapCell* cell, const MapCell* previous) const;
    bool CanStep(const MapCell* cell, int32_t link, const MapCell* neighbour) const;
    bool FindPath(MapCell* start, MapCell* end, int32_t newPassType, const yasper::ptr<CoreItem>& item,
                  const yasper::ptr<MapPath>& path, const yasper::ptr<CoreItem>& extraItem);
    bool IsCellFree(int32_t row, int32_t col) const;
    bool IsCellPassable(bool withGeneralAccess, int32_t row, int32_t col, const yasper::ptr<CoreItem>& item) const;
    bool IsTeleportCellPassable(int32_t row, int32_t col, const yasper::ptr<CoreItem>& item) const;
    // 0 no general here (or on an accessible or not general-accessible cell), 1 on a boat, 2 on a cell
    // only the general reaches. A general outside the grid counts as 0.
    int32_t GetGeneralMode() const;
    void ClearGeneralAccess();

    // ---- settings ----
    std::string GetSetting(const std::string& key) const;
    bool HasSetting(const std::string& key) const;
    int32_t GetSettingInt(const std::string& key) const;

    // ---- fog and water ----
    // Visits the cells of the circle raster around (row0, col0); cells may be visited more than once.
    void ForEachCircleCell(int32_t row0, int32_t col0, int32_t radius,
                           const std::function<void(MapCell*)>& visit) const;
    void AddFogCircle(bool flag, const yasper::ptr<CoreItem>& item);
    void AddWaterCircle(int32_t delta, const yasper::ptr<CoreItem>& item);
    // Every cell's shade from its neighbours' fog.
    void UpdateFogShades();
    // The sizes the fog is drawn at: the background's (also the camera's world size), the fog
    // picture's ("IMG_I_GLOBAL_FOG" or the setting "fog_image_id") and their ratio; the unfog stamp;
    // the sun-ray name of the settings; a new fog layer, drawn once the level has started.
    void LoadFogImages();
    // The pictures the map looks up by name: the fog shadow, then those of LoadFogImages. A map read from
    // a saved game looks them up again once its level's resource group is loaded.
    void LoadPictures();
    // Before the first entry into a location of the running level (while the screen fades out): the
    // fog pictures its map will draw into its fog layer uploaded now, and the storage of its fog layer
    // asked for ahead, so that the frame in which the map starts finds them ready. `locationSettings` are
    // the location's level settings.
    static void PrepareSurfacesAhead(const AvHashDict<std::string, std::string>& locationSettings);
    // At the same time: the pages of the cell pool that the location's grid will take brought into memory,
    // so that the frame which reads the location's map builds its cells without page faults. The grid is not
    // read yet: it covers the location's background picture, a cell every 22 x 7 pixels.
    static void PrepareCellsAhead(const AvHashDict<std::string, std::string>& locationSettings);
    // While the level loads (any thread): the storage of the fog layer its start will make is asked for
    // ahead, of the fog picture's size (nothing without one or once the fog is cleared).
    void AskFogLayerStorage() const;
    // The board leaves this map's location: its background targets, drawn afresh every frame and so
    // holding nothing the map needs, go, and their storage goes back to the device, where the targets of
    // the map entered take it rather than fresh memory. RestoreRenderTargets makes them again (cleared, as
    // at the level's start) when the map's location is entered once more.
    void ReleaseRenderTargets();
    void RestoreRenderTargets();

    // ---- fog drawing ----
    // The fog is drawn as the fog picture masked by the fog layer, into which a soft unfog stamp is cut
    // for every clear cell (draw mode 3: a white stamp takes away the layer's alpha by its own). Nothing
    // is drawn before the level has started (surfacesReady), once the fog is cleared, or without a fog
    // picture.
    //
    // A new fog layer of the fog picture's size; once the level has started, a new drawing context on
    // it, the fog picture drawn into it and every clear cell stamped again.
    void CreateFogLayer();
    // Stamps the clear cells into the fog layer; fogCleared once no cell has fog left to draw.
    void RedrawFog();
    // Draws the fog over the map view (the layer is made again when it was lost).
    void DrawFog(Graphics* graphics);

    // ---- background and surfaces ----
    // The location is drawn on one background picture through a ripple mesh; with a picture named
    // after it plus "_ALPHA", the still background is laid over the rippling one through two render
    // targets wherever the half-speed alpha picture lets it. Two sun-ray animations play over the map.
    // The level board draws, in this order: the background, the items' layers 2 to 4, the fog, the
    // layers 5 to 10, the sun rays (with effects on), the layers 11 to 13 and, for developers, the cell
    // overlay.
    //
    // The underground flag ("level_type" "underlevel"), the background picture ("bgimage_id") with a
    // mesh of one vertex column per 200 pixels and one row per 100 (the mesh keeps at least two of
    // each), and the alpha picture, if any.
    void LoadBackground();
    // New 1024 x 1024 and 512 x 512 render targets with their drawing contexts, both cleared.
    void CreateRenderTargets();
    // Loads "sun_ray1" and "sun_ray2" (an empty name) or the name followed by 1 and 2 into the two
    // sun-ray effects, placed at (512, 384) and started.
    void SetupSunRays(const std::string& name);
    // Moves the ripple's phase on by dt ms (kept within one period) and displaces the mesh's inner
    // vertices; border vertices stay.
    void UpdateBackgroundWaves(int32_t dt);
    // Draws the background at the camera's position into the main target, and the background and the
    // half-speed alpha picture into the alpha target (targets lost are made again first).
    void RenderBackgroundTargets();
    // Through the targets when asked and there is an alpha picture (rippling under the still picture
    // only with effects on); otherwise the picture through the transform, scrolled by viewPosition.
    void DrawBackground(Transform& transform, const TPoint<float>& viewPosition, Graphics* graphics, bool useTargets);

    // ---- footprints ----
    void AddItem(const yasper::ptr<CoreItem>& item, bool reopen);
    void PlaceItemTiles(const yasper::ptr<CoreItem>& item, bool reopen, bool evict, bool apply);
    void RemoveItem(const yasper::ptr<CoreItem>& item);
    void ApplyItemTiles(const ItemTiles& footprint, int32_t row, int32_t col, const yasper::ptr<CoreItem>& item);
    void ClearItemCells(const ItemTiles& footprint, int32_t row, int32_t col);
    bool TilesFit(const ItemTiles& footprint, int32_t row, int32_t col, bool ignoreFog) const;
    bool CanPlaceItem(const yasper::ptr<CoreItem>& item) const;
    // Whether a variant of the template (its default variant for an empty name) may be placed at the
    // cell: on a bridge spot in bridge mode, else on free ground (and near water when it needs water).
    bool IsPlaceFreeFor(const AvString& variantName, bool bridgeMode, bool ignoreFog, int32_t row, int32_t col,
                        const yasper::ptr<ItemTemplate>& itemTemplate) const;
    // Why IsPlaceFreeFor refuses the place (kFree when it does not), the one reason a player can mend
    // first: a tile in the fog before the want of water, the want of water before the ground.
    enum class PlaceRefusal {
        kFree,
        kNoTemplate,
        kNotItsPlace,
        kFog,
        kNoWater,
        kOnWater,
        kOccupied,
        kOnTree,
        kOnField,
        kOnRoad,
        kRoughGround
    };
    PlaceRefusal WhyPlaceRefused(const AvString& variantName, bool bridgeMode, bool ignoreFog, int32_t row, int32_t col,
                                 const yasper::ptr<ItemTemplate>& itemTemplate) const;
    // Why the footprint's tiles do not fit at the cell: the fog over any of them first, else the first
    // tile's ground that no building may stand on.
    PlaceRefusal TilesRefusal(const ItemTiles& footprint, int32_t row, int32_t col, bool ignoreFog) const;
    // Marks the cells under the variant's busy tiles as reserved (subtype 2).
    void ReservePlaceFor(const AvString& variantName, int32_t row, int32_t col,
                         const yasper::ptr<ItemTemplate>& itemTemplate);
    bool IsBridgePlaceFree(const AvString& key, int32_t row, int32_t col) const;
    bool HasWaterFor(const ItemTiles& footprint, int32_t row, int32_t col) const;
    void EvictUnits(const ItemTiles& footprint, int32_t row, int32_t col, const yasper::ptr<CoreItem>& item);
    bool IsOnItemBusyCells(const ItemTiles& footprint, int32_t row, int32_t col) const;
    // Both cells must lie inside the grid; otherwise nothing changes and the answer is false.
    bool LinkCells(bool unlink, int32_t row1, int32_t col1, int32_t row2, int32_t col2);

    // ---- searches of the helpers ----
    bool FindNearestCell(const AvArray<NCell>& candidates, int32_t* index, int32_t row, int32_t col,
                         const yasper::ptr<CoreItem>& item)
    {
        return passHelper.NearestOf(candidates, index, row, col, item);
    }
    MapCell* GetStepAsideCell(int32_t minDistance, const yasper::ptr<CoreItem>& item, int32_t row, int32_t col);
    void GetBuildingsInRadius(bool ignoreFog, int32_t radius, AvArray<yasper::ptr<CoreItem>>* out,
                              const yasper::ptr<CoreItem>& item, int32_t row, int32_t col)
    {
        passHelper.BuildingsInRadius(ignoreFog, radius, out, item, row, col);
    }
    void GetItemsInRadius(int32_t radius, const AvString& subtypeName, bool ignoreFog,
                          AvArray<yasper::ptr<CoreItem>>* out, const yasper::ptr<CoreItem>& excluded, int32_t row,
                          int32_t col)
    {
        treesHelper.ItemsInRadius(radius, subtypeName, ignoreFog, out, excluded, row, col);
    }
    bool HasItemInRadius(int32_t radius, const AvString& subtypeName, bool ignoreFog,
                         const yasper::ptr<CoreItem>& excluded, int32_t row, int32_t col)
    {
        return treesHelper.AnyItemInRadius(radius, subtypeName, ignoreFog, excluded, row, col);
    }

    void OnMsg(const AvString&, const AvString&, const AvString&, const AvHashDict<std::string, std::string>&) override
    {
        // Expired signals of the map's own signal system end here; the map itself waits for none.
    }

    // The saved map: search state, settings, queues, general and headquarters, grid size and the cells
    // (each cell's body in the object table). The two path items go with their kind, so a map read
    // before the items it names makes them as their own classes. Reading rebuilds the grid and relinks it; a cell array
    // that does not hold exactly rows*columns cells, none null, raises SerializeError.
    void Serialize(SerializeContainer* container) override;

    yasper::ptr<IMapCamera> camera;
    int32_t locationIndex = 0;
    bool fogCleared = false;
    std::unique_ptr<micropather::MicroPather> pather;
    bool savedFlag = false;
    int32_t passType = 0;
    TPoint<float> viewPos;
    float viewZoom = 1.0f;
    yasper::ptr<CoreItem> pathItem;
    MapCell* pathEnd = nullptr;
    yasper::ptr<CoreItem> pathExtraItem;
    SexyImage* fogShadowImage = nullptr;  // the application's, not owned (so the images below)
    ILevelBoard* board = nullptr;
    PassHelper passHelper;
    TreesHelper treesHelper;
    SexyImage* globalFogImage = nullptr;
    SexyImage* unfogImage = nullptr;
    int32_t backgroundWidth = 0;
    int32_t backgroundHeight = 0;
    int32_t fogWidth = 0;
    int32_t fogHeight = 0;
    float fogScaleX = 1.0f;
    float fogScaleY = 1.0f;
    yasper::ptr<SexyImage> fogLayer;
    std::unique_ptr<Graphics> fogGraphics;
    AvArray<SexyTriVertex> fogVertices;  // three per stamp triangle, of the stamps not yet drawn
    // The stamps are drawn in runs of this many: a large level's stamps then pass through one small
    // buffer that stays warm, not through one that grows to megabytes of fresh pages on a first open.
    size_t fogRunStamps = 512;
    Transform fogTransform;
    SexyImage* backgroundImage = nullptr;
    SexyImage* backgroundAlphaImage = nullptr;
    std::unique_ptr<DistortionMesh> backgroundMesh;
    float wavePhase = 0.0f;  // ms
    yasper::ptr<SexyImage> mainTarget;
    std::unique_ptr<Graphics> mainTargetGraphics;
    yasper::ptr<SexyImage> alphaTarget;
    std::unique_ptr<Graphics> alphaTargetGraphics;
    std::unique_ptr<XmlEffect> sunRays[2];
    SexyImage* debugCellImage = nullptr;
    std::string sunRaysName;
    AvHashDict<std::string, std::string> settings;
    NMsgSystem messages;
    NSignalsSystem signals;
    yasper::ptr<Unit> general;
    yasper::ptr<Building> headquarters;
    bool underlevel = true;
    bool surfacesReady = false;
    // The shades match the fog everywhere since the last full UpdateFogShades, so a fog circle only
    // shades the cells around what it cleared. A read map shades every cell again at its first circle.
    bool fogShadesCurrent = false;
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t count = 0;
    AvArray<MapCell*> cells;
    // Counts every footprint laid on the cells or taken off them, so that what is worked out from where
    // things stand is worked out again only when that changes.
    int32_t footprintChanges = 0;

private:
    // CreateGrid without the cells: the old cells go, the size, board, camera, searches and pictures are
    // set, and room for rows*columns cells is reserved (a saved map reads its own cells into it). False,
    // with the grid left as it was, for a size CreateGrid refuses.
    bool ShapeGrid(ILevelBoard* newBoard, int32_t newRows, int32_t newColumns);
    // The shades of the cells in the rows and columns given (clipped to the grid).
    void UpdateFogShadesIn(int32_t rowFrom, int32_t rowTo, int32_t colFrom, int32_t colTo);

    // The parts of the walking rules that stay the same through a search, read once for it rather than
    // once per neighbour.
    struct StepRules {
        bool fogBlocks;               // a pass type other than 0 stops at fogged cells
        bool boat;                    // the general is on a boat
        bool waterFromWater;          // pass type 2 with the general on a boat: water opens from water
        const CoreItem* extraOwner;   // the cells of the search's extra item are open (null: none)
        const CoreItem* targetOwner;  // the target's cells are open when the end cell is busy (null: not)
    };
    StepRules GetStepRules() const;
    // A cell's number for the search: its place in the grid, or -1 when its row or column lies outside.
    int32_t IndexOf(const MapCell* cell) const
    {
        return static_cast<uint32_t>(cell->row) < static_cast<uint32_t>(rows) &&
                       static_cast<uint32_t>(cell->col) < static_cast<uint32_t>(columns)
                   ? cell->row * columns + cell->col
                   : -1;
    }

    void DeleteCells();
    // A new image of the size for a render target (its drawing context is made separately).
    static yasper::ptr<SexyImage> NewTargetImage(int32_t width, int32_t height);
    // Drops a render target and its context, ending the target first when it is the current one.
    static void ReleaseTarget(yasper::ptr<SexyImage>* image, std::unique_ptr<Graphics>* graphics);
    // A new drawing context on the fog layer with the fog picture drawn into it.
    void StartFogLayer();
    // Adds one stamp at (x, y) in the layer's pixels; a full run is drawn at once.
    void AddFogStamp(float x, float y, uint32_t color);
    // Draws the stamps gathered so far into the fog layer, in their order.
    void DrawFogStamps();
    // Asks the board for a camera when there is a board and no camera yet.
    void EnsureCamera();
    // The application's loaded image of a resource name; null when it is not loaded.
    static SexyImage* LookUpImage(const std::string& name);
    // The loaded background picture a location's settings name ("bgimage_id"), or null.
    static SexyImage* LocationBackground(const AvHashDict<std::string, std::string>& locationSettings);
    static yasper::ptr<NVariant> FindVariant(const AvString& variantName, const ItemTemplate& itemTemplate);
    static void PostEvent(const char* name);

    // Set while FindPath runs its search, with the rules read once for it.
    bool mSearching = false;
    StepRules mSearchRules = {};
};

}  // namespace Sexy
