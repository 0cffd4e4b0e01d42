#pragma once
// Choosing and making GStreamer elements by what they take: the factories of
// a kind (demuxer, parser, decoder) that accept a stream's caps, best rank
// first, and the first of them that can be made. The engine's own decoders
// are passed over when their codec library does not load, so a list made
// before that was known still leads to a decoder that works.
//
// GStreamer must be started (GStreamerStart.h). Callable from any thread;
// the caller owns what is returned.

#include <gst/gst.h>

#include "player/media/GstHandles.h"

namespace media {

// Factories of the given kind that accept `caps` on their sink, best rank
// first (marginal rank and above); null when none does. For decoders, the
// bins that take only VP8/VP9 streams with an alpha channel come last unless
// the caps say the stream has one: a demuxer's caps do not say, and by rank
// such a bin would be chosen, then refuse the stream.
FeatureListRef FactoriesFor(GstElementFactoryListType type, GstCaps* caps);

// A new element (a floating reference, for Adopt or a bin) from the first
// factory of `factories` that makes one, named `name` (null: GStreamer's
// own name); null when none can be made.
GstElement* CreateFirst(const FeatureListRef& factories, const char* name);

}  // namespace media
