#pragma once

// The start-up of the message coders, the one unit that knows them all; it
// sits above the registries and the coders, which know nothing of it.
//
// Registration is explicit: InitializeMessageCoders() fills both registries
// once per process, in the fixed order decoders "UUE", "MIME" and encoders
// "UUE", "XXE", "MIME". Every TIdMessageParts constructor calls it, so
// every message has its "MIME" encoder before it selects it. Static
// initialisers would not do: the coder units live in a static library, and
// the linker drops an object file that nothing names, registrations and all.

// Fills both registries in their fixed order; runs once per process.
void InitializeMessageCoders();
