// Keeps an area's library valid while the area has no sources of its own yet.
