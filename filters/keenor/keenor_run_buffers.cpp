// Buffer sets of ended runs, kept aside for the next run of the same grid.
#include "keenor_run_buffers.h"

#include "allocate.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace keenor {

namespace {

// Every owned buffer of a record with its number of items for the grid `g`, so that buffers
// are taken, moved and freed in one place.
template <class Visit> void each_buffer(KeenorRecord* r, const Geometry& g, Visit visit) {
    const std::size_t nodes = g.node_count(), plane = g.plane_size();
    for (std::uint8_t** p : {&r->node_low, &r->node_high, &r->node_mean})
        visit(*p, nodes);
    for (double** p : {&r->d_gain_x, &r->d_gain_y, &r->smooth_gain, &r->d_mean_x, &r->d_mean_y,
                       &r->mean_field, &r->gain_field})
        visit(*p, nodes);
    for (double** p : {&r->area_map, &r->luma, &r->luma_copy, &r->sharp_luma, &r->chroma_u,
                       &r->chroma_v, &r->gain_plane, &r->mean_plane})
        visit(*p, plane);
}

void free_buffers(KeenorRecord* r) {
    each_buffer(r, Geometry{}, [](auto*& p, std::size_t) {
        std::free(p);
        p = nullptr;
    });
}

// One kept set: the grid it was made for and the buffer pointers (in a record of its own, so
// each_buffer moves them).
struct KeptSet {
    int nx, ny, padded_w, padded_h;
    KeenorRecord buffers;
};

// Two sets cover two instances run in turn (a host drawing frames on two threads); a third
// run's set is freed when it ends. Each place is taken and filled by an atomic exchange: any
// number of instances may start and end at once.
constexpr int kPlaces = 2;
std::atomic<KeptSet*> places[kPlaces];

void free_set(KeptSet* set) {
    if (!set) return;
    free_buffers(&set->buffers);
    std::free(set);
}

// The kept sets are freed when the plug-in is unloaded.
struct FreeAtUnload {
    ~FreeAtUnload() {
        for (auto& place : places)
            free_set(place.exchange(nullptr));
    }
} free_at_unload;

bool same_grid(const KeptSet& set, const KeenorRecord* r) {
    return set.nx == r->nx && set.ny == r->ny && set.padded_w == r->padded_w &&
           set.padded_h == r->padded_h;
}

// Moves the buffer pointers of `from` into `to` and clears them in `from`.
void move_buffers(KeenorRecord* from, KeenorRecord* to) {
    to->node_low = from->node_low;
    to->node_high = from->node_high;
    to->node_mean = from->node_mean;
    double** const from_doubles[] = {&from->d_gain_x,   &from->d_gain_y,   &from->smooth_gain,
                                     &from->d_mean_x,   &from->d_mean_y,   &from->mean_field,
                                     &from->gain_field, &from->area_map,   &from->luma,
                                     &from->luma_copy,  &from->sharp_luma, &from->chroma_u,
                                     &from->chroma_v,   &from->gain_plane, &from->mean_plane};
    double** const to_doubles[] = {&to->d_gain_x, &to->d_gain_y,   &to->smooth_gain, &to->d_mean_x,
                                   &to->d_mean_y, &to->mean_field, &to->gain_field,  &to->area_map,
                                   &to->luma,     &to->luma_copy,  &to->sharp_luma,  &to->chroma_u,
                                   &to->chroma_v, &to->gain_plane, &to->mean_plane};
    for (std::size_t k = 0; k < std::size(to_doubles); ++k) {
        *to_doubles[k] = *from_doubles[k];
        *from_doubles[k] = nullptr;
    }
    from->node_low = from->node_high = from->node_mean = nullptr;
}

// A kept set for the record's grid, taken out of its place; null when there is none.
KeptSet* take_kept(const KeenorRecord* r) {
    for (auto& place : places) {
        KeptSet* set = place.exchange(nullptr);
        if (!set) continue;
        if (same_grid(*set, r)) return set;
        KeptSet* empty = nullptr;
        if (!place.compare_exchange_strong(empty, set)) free_set(set);
    }
    return nullptr;
}

} // namespace

bool take_run_buffers(KeenorRecord* r, const Geometry& g) {
    // The largest single buffer is a plane: a kept set is reused only where a new one could
    // be had, so a limit on allocations (TOOLKIT_ALLOC_LIMIT) refuses the run either way.
    if (!vdf::allocation_allowed(g.plane_size() * sizeof(double))) return false;
    if (KeptSet* set = take_kept(r)) {
        move_buffers(&set->buffers, r);
        std::free(set);
        clear_carried_state(g, keenor_buffers(r));
        return true;
    }
    bool complete = true;
    each_buffer(r, g, [&](auto*& p, std::size_t count) {
        const std::size_t bytes = count * sizeof(*p);
        p = static_cast<std::remove_reference_t<decltype(p)>>(vdf::allocate(bytes));
        if (p)
            std::memset(p, 0, bytes);
        else
            complete = false;
    });
    if (!complete) free_buffers(r);
    return complete;
}

void give_back_run_buffers(KeenorRecord* r) {
    if (!r->luma) {
        free_buffers(r); // a partial set cannot arise; nothing is left behind either way
        return;
    }
    auto* set = static_cast<KeptSet*>(std::malloc(sizeof(KeptSet)));
    if (!set) {
        free_buffers(r);
        return;
    }
    set->nx = r->nx;
    set->ny = r->ny;
    set->padded_w = r->padded_w;
    set->padded_h = r->padded_h;
    move_buffers(r, &set->buffers);
    for (auto& place : places) {
        KeptSet* empty = nullptr;
        if (place.compare_exchange_strong(empty, set)) return;
    }
    // Every place is taken: the older set there makes room for this one.
    free_set(places[0].exchange(set));
}

} // namespace keenor
