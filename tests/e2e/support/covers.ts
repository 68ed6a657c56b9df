/**
 * Cover pictures for tests, painted by the browser itself so no image file
 * has to be kept in the repository.
 */
import type { Page } from 'playwright-core';

/** A 600×900 PNG: a diagonal gradient of the given hue with a few soft shapes. */
export async function paintCover(page: Page, hue: number): Promise<Buffer> {
  const base64 = await page.evaluate((h) => {
    const canvas = document.createElement('canvas');
    canvas.width = 600;
    canvas.height = 900;
    const g = canvas.getContext('2d');
    if (!g) throw new Error('no 2d context');
    const fill = g.createLinearGradient(0, 0, 600, 900);
    fill.addColorStop(0, `hsl(${h}, 55%, 62%)`);
    fill.addColorStop(1, `hsl(${(h + 40) % 360}, 60%, 22%)`);
    g.fillStyle = fill;
    g.fillRect(0, 0, 600, 900);
    for (let i = 0; i < 6; i++) {
      g.beginPath();
      g.fillStyle = `hsla(${(h + i * 25) % 360}, 70%, ${70 - i * 6}%, 0.35)`;
      g.arc(100 + i * 80, 200 + ((i * 137) % 500), 60 + i * 18, 0, Math.PI * 2);
      g.fill();
    }
    g.fillStyle = 'rgba(255,255,255,0.85)';
    g.fillRect(60, 720, 480, 4);
    return canvas.toDataURL('image/png').split(',')[1] ?? '';
  }, hue);
  return Buffer.from(base64, 'base64');
}
