// The glasses' binary link as the phone sees it: the vocabulary, encoders of
// phone-to-glasses commands and decoders of glasses-to-phone packets, in one import.
export * from './wire.js';
export * from './commands.js';
export * from './packets.js';
