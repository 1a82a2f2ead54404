// The empty translation unit of the targets that carry a precompiled header for others.
