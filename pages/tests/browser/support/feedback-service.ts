// A loopback stand-in for the remote feedback service, reached through a route on the page's configured
// feedback origin.
import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Page } from 'playwright-core';
import { FEEDBACK_ORIGIN } from './harness';

export type FeedbackReply = { status: number; body: string } | 'drop';

export interface ReceivedFeedback {
  headers: IncomingMessage['headers'];
  body: unknown;
}

export class FeedbackService {
  readonly received: ReceivedFeedback[] = [];
  reply: FeedbackReply = { status: 200, body: '{"success":true}' };
  private server: Server | null = null;
  private url = '';

  async start(): Promise<void> {
    this.server = createServer((request, response) => {
      const cors = {
        'Access-Control-Allow-Origin': '*',
        'Access-Control-Allow-Headers': 'Content-Type, Accept',
        'Access-Control-Allow-Methods': 'POST',
      };
      if (request.method === 'OPTIONS') {
        response.writeHead(204, cors).end();
        return;
      }
      let text = '';
      request.on('data', (chunk) => (text += chunk));
      request.on('end', () => {
        this.received.push({ headers: request.headers, body: JSON.parse(text || 'null') });
        if (this.reply === 'drop') {
          request.socket.destroy();
          return;
        }
        response.writeHead(this.reply.status, { ...cors, 'Content-Type': 'application/json' }).end(this.reply.body);
      });
    });
    await new Promise<void>((resolve) => this.server!.listen(0, '127.0.0.1', resolve));
    this.url = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  async stop(): Promise<void> {
    await new Promise((resolve) => this.server?.close(resolve));
  }

  /// Sends the page's requests for the feedback origin to this service; a dropped connection is a network error.
  async attach(page: Page): Promise<void> {
    await page.route(`${FEEDBACK_ORIGIN}/**`, async (route) => {
      const request = route.request();
      const target = this.url + new URL(request.url()).pathname;
      try {
        const response = await route.fetch({ url: target });
        await route.fulfill({ response });
      } catch {
        await route.abort('connectionfailed');
      }
    });
  }
}
