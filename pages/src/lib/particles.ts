// The sparkle particles a finished trail dissolves into, drawn on one full-window canvas.
import type { GesturePoint } from '../runtime/types';

export const PARTICLE_COLORS = ['#38bdf8', '#67e8f9', '#818cf8', '#a855f7', '#c084fc', '#ffffff', '#e0e7ff'];

export interface Particle {
  x: number;
  y: number;
  vx: number;
  vy: number;
  radius: number;
  initial_radius: number;
  color: string;
  alpha: number;
  life: number;
  max_life: number;
  seed: number;
  twinkle_speed: number;
}

export type Random = () => number;

/// Particles along every segment of the path, plus a burst at its last point.
export function spawn_particles(points: readonly GesturePoint[], random: Random = Math.random): Particle[] {
  const particles: Particle[] = [];
  const color = () => PARTICLE_COLORS[Math.floor(random() * PARTICLE_COLORS.length)]!;
  for (let i = 0; i + 1 < points.length; i++) {
    const a = points[i]!;
    const b = points[i + 1]!;
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const length = Math.hypot(dx, dy);
    const nx = length === 0 ? 0 : -dy / length;
    const ny = length === 0 ? 0 : dx / length;
    const steps = Math.max(1, Math.floor(length / 3.5));
    for (let k = 0; k <= steps; k++) {
      const px = a.x + (dx * k) / steps;
      const py = a.y + (dy * k) / steps;
      const count = 2 + Math.floor(random() * 3);
      for (let n = 0; n < count; n++) {
        const u = (random() - 0.5) * 4;
        const s = (random() - 0.5) * 2.8;
        const t = (random() - 0.5) * 1.8;
        let radius = 0.6 + random() * 0.9;
        if (random() > 0.85) radius += 0.4;
        particles.push({
          x: px + nx * u,
          y: py + ny * u,
          vx: nx * s + t + (random() - 0.5),
          vy: ny * s - 0.45 + (random() - 0.5),
          radius,
          initial_radius: radius,
          color: color(),
          alpha: 0.95,
          life: 0,
          max_life: 26 + Math.floor(random() * 24),
          seed: random() * 100,
          twinkle_speed: 0.2 + random() * 0.3,
        });
      }
    }
  }
  const end = points[points.length - 1];
  if (end) {
    for (let n = 0; n < 28; n++) {
      const angle = random() * Math.PI * 2;
      const speed = 0.8 + random() * 3.2;
      const radius = 0.7 + random() * 1.1;
      particles.push({
        x: end.x + (random() - 0.5) * 2,
        y: end.y + (random() - 0.5) * 2,
        vx: Math.cos(angle) * speed,
        vy: Math.sin(angle) * speed - 0.6,
        radius,
        initial_radius: radius,
        color: color(),
        alpha: 1,
        life: 0,
        max_life: 28 + Math.floor(random() * 22),
        seed: random() * 100,
        twinkle_speed: 0.25 + random() * 0.35,
      });
    }
  }
  return particles;
}

/// Advances one particle by one frame; returns the opacity to draw it with, or null when it is gone.
export function step_particle(p: Particle): number | null {
  p.life += 1;
  p.vx *= 0.93;
  p.vy *= 0.93;
  p.vy -= 0.05;
  const wobble = Math.sin(p.seed + p.life * 0.14) * 0.25;
  p.x += p.vx + wobble;
  p.y += p.vy;
  const progress = p.life / p.max_life;
  if (progress >= 1) return null;
  const fade = Math.max(0, Math.pow(1 - progress, 1.3));
  const twinkle = 0.85 + 0.15 * Math.sin(p.seed + p.life * p.twinkle_speed);
  const alpha = fade * twinkle;
  p.radius = p.initial_radius * (1 - progress * 0.55);
  if (p.radius <= 0.1 || alpha <= 0.01) return null;
  return Math.min(1, Math.max(0, alpha));
}

export class ParticleSystem {
  private particles: Particle[] = [];
  private frame: number | null = null;
  private readonly canvas: HTMLCanvasElement;

  constructor(canvas: HTMLCanvasElement) {
    this.canvas = canvas;
  }

  get count(): number {
    return this.particles.length;
  }

  /// Sizes the canvas to the window in device pixels, which also clears it.
  resize(): void {
    const ratio = window.devicePixelRatio || 1;
    this.canvas.width = Math.round(window.innerWidth * ratio);
    this.canvas.height = Math.round(window.innerHeight * ratio);
  }

  clear(): void {
    this.particles = [];
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    this.canvas.getContext('2d')?.clearRect(0, 0, this.canvas.width, this.canvas.height);
  }

  /// Dissolves each stroke on its own, so that no particles follow the jump from one stroke to the next.
  dissolve(strokes: readonly (readonly GesturePoint[])[]): void {
    this.clear();
    this.particles = strokes.flatMap((stroke) => spawn_particles(stroke));
    if (this.frame === null) this.frame = requestAnimationFrame(this.animate);
  }

  dispose(): void {
    this.clear();
  }

  private readonly animate = (): void => {
    const context = this.canvas.getContext('2d');
    const ratio = window.devicePixelRatio || 1;
    context?.clearRect(0, 0, this.canvas.width, this.canvas.height);
    for (let i = this.particles.length - 1; i >= 0; i--) {
      const particle = this.particles[i]!;
      const alpha = step_particle(particle);
      if (alpha === null) {
        this.particles.splice(i, 1);
        continue;
      }
      if (!context) continue;
      context.globalAlpha = alpha;
      context.fillStyle = particle.color;
      context.beginPath();
      context.arc(particle.x * ratio, particle.y * ratio, particle.radius * ratio, 0, Math.PI * 2);
      context.fill();
    }
    if (context) context.globalAlpha = 1;
    if (this.particles.length > 0) {
      this.frame = requestAnimationFrame(this.animate);
    } else {
      this.frame = null;
      context?.clearRect(0, 0, this.canvas.width, this.canvas.height);
    }
  };
}
