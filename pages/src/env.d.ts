/// The feedback service origin fixed at build time; empty when the build has none.
declare const __FEEDBACK_ORIGIN__: string;
