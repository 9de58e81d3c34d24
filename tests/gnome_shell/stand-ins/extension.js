// Stands in for GNOME Shell's resource:///org/gnome/shell/extensions/extension.js (45 and later) where a test runs
// an extension outside the shell: the base class with the constructor, properties and hooks the shell's own has.
// GNOME Shell constructs the module's default export with the metadata and `dir` and `path` added, then calls
// enable() and disable() on it.

export class Extension {
    constructor(metadata) {
        if (!metadata)
            throw new Error(`${this.constructor.name} did not pass metadata to parent`);
        this.metadata = metadata;
    }

    get uuid() {
        return this.metadata['uuid'];
    }

    get dir() {
        return this.metadata['dir'];
    }

    get path() {
        return this.metadata['path'];
    }

    enable() {
    }

    disable() {
    }
}
