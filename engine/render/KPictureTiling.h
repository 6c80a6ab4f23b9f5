#pragma once
// Cutting pictures into tiles that fit 1024x1024 texture pages, walking an overlapping tile list as
// disjoint pieces, and clipping textured triangles against a tile. Plain computation: no device calls.
// The packer keeps its working storage in static arrays; only the thread that drives the window uses it.

#include <cstdint>
#include <functional>

#include "engine/KGraphic.h"

constexpr int K_MAX_TILES = 32;
constexpr int K_TILE_PAGE_SIZE = 1024;

// Fills out (room for 32 records) with a tile list for a width x height picture; returns the count.
int32_t splitPictureIntoTiles(int32_t width, int32_t height, KPictureTile* out);

// The packer; on success packedTiles() holds its output. False with packerLastError() set on failure.
bool packPictureTiles(int32_t width, int32_t height);
int32_t packedTileCount();
const KPictureTile* packedTiles();
// "Out of Nodes", "Out of Textures", "NULL Node Pointer", "Out of Splices." or null.
const char* packerLastError();

// Disjoint pieces that cover the picture, in walking order; out has room for maxOut records. Returns the
// number written.
int32_t coverPictureWithTiles(int32_t tileCount, const KPictureTile* tiles, int32_t width, int32_t height,
                              KPictureTile* out, int32_t maxOut = 256);

// The same walk over a region of the picture (x1, y1 inclusive, x2, y2 exclusive); each piece is handed
// to visit the moment it is found. visit answers false to stop the walk.
void walkTilesOverRegion(int32_t tileCount, const KPictureTile* tiles, float x1, float y1, float x2, float y2,
                         const std::function<bool(const KPictureTile& piece)>& visit);

// The parts of triangle a, b, c inside the rectangle as triangles of six floats (three corners x, y),
// at most 16; returns the count.
int32_t clipTexturedPolygon(float ax, float ay, float bx, float by, float cx, float cy, float left, float top,
                            float right, float bottom, float* out);

// Twice the signed area of p0, p1, p2 (0 for a degenerate triangle).
float triangleDeterminant(const float* p0, const float* p1, const float* p2);

// The point with the same barycentric weights in q0, q1, q2 as point has in p0, p1, p2, given
// 1 / triangleDeterminant(p0, p1, p2). Points are (x, y) pairs.
void mapPointBetweenTriangles(float inverseDeterminant, const float* p0, const float* p1, const float* p2,
                              const float* point, const float* q0, const float* q1, const float* q2, float* outX,
                              float* outY);
