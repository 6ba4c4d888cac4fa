// The studio's capture: the microphone's first channel as it arrives, at
// the context's own rate, handed to the page in blocks of raw floats. A
// render quantum without input (a muted or ended device) is silence of the
// same length, so the take keeps time.
class AdlibCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Float32Array(512);
    this.filled = 0;
  }
  process(inputs) {
    const input = inputs[0];
    const channel = input && input.length ? input[0] : null;
    const frames = channel ? channel.length : 128;
    for (let i = 0; i < frames; i++) {
      this.block[this.filled++] = channel ? channel[i] : 0;
      if (this.filled === this.block.length) {
        this.port.postMessage(this.block, [this.block.buffer]);
        this.block = new Float32Array(512);
        this.filled = 0;
      }
    }
    return true;
  }
}
registerProcessor("adlib-capture", AdlibCapture);
